// The log of a run, asked for on the command line: every progress line, every failure with the
// system's text for its error code, and the exit code, each a line in UTF-8 behind the time it
// was written. Without an open log every call does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text.h"

namespace qvx {

// Creates (or replaces) the log file at the GBK path; relative paths count from the current
// directory. False when the file cannot be created; the run then goes on without a log.
[[nodiscard]] bool open_run_log(std::string_view path);
bool run_log_open();

// One line of GBK text.
void log_line(std::string_view text);

// A failure: the text, then the system's code and its text when there is one.
void log_failure(std::string_view text, std::uint32_t system_error = 0);

// The last line, "退出代码 N", and the file is closed.
void log_exit_code(int exit_code);

// The system's own text for an error code (FormatMessageW), one line, in GBK; the number alone
// when the system has no text for it.
Text system_error_text(std::uint32_t system_error);

}  // namespace qvx
