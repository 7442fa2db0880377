// The one entry point behind both the DLL's SevenZip export and the native sevenzip program: a
// command text in GBK in, an API return value out.
#pragma once

#include <string_view>

#include "archiver/extract.h"
#include "archiver/result.h"

namespace qvx::arc {

// Prepares the primitives' tables once (run_command and check_archive do it themselves).
void init_primitives();

// Runs the command (see command.h). The sink, when given, receives the progress on this thread;
// failures, when given, every file that could not be written.
[[nodiscard]] Code run_command(std::string_view command_gbk, ProgressSink* sink,
                               std::vector<Failure>* failures = nullptr);

// Whether the file (GBK path) holds an archive whose header reads without fault.
[[nodiscard]] bool check_archive(std::string_view path_gbk);

// The input for an archive path: name.001 opens the concatenation of name.001, name.002, ...
std::unique_ptr<InStream> open_archive_input(const std::u16string& path);

}  // namespace qvx::arc
