// `mksetup check`: reads a configuration folder as the installer will read it and reports, in the
// form compilers use (file:line:column: error|warning: text), everything the installer would
// silently ignore or get wrong: unknown sections, keys and files (with the nearest known name),
// values of the wrong form, counts that do not match the numbered entries, payload files that
// are not there, pictures the wizard cannot show, variables defined nowhere, passwords that do
// not agree and characters without a GBK form. Every build runs it first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace qvx::mksetup {

struct Diagnostic {
  std::string file;      // the path as the packager gave it
  std::size_t line = 0;  // 1-based; 0 for the file as a whole
  std::size_t column = 0;
  bool error = false;    // else a warning
  std::string text;      // UTF-8
};

struct CheckOptions {
  std::string config_dir;
  std::optional<std::string> payload_dir;       // payload references are checked only with it
  Encoding encoding = Encoding::utf8;
  std::optional<std::string> payload_password;  // UTF-8, as given to the build
};

// Every finding, in file order within each file.
std::vector<Diagnostic> check_configuration(const CheckOptions& options);

// "file:line:column: error: text" (without line and column for a whole file).
std::string format_diagnostic(const Diagnostic& d);

// Prints the findings to standard error with a closing count; true when none is an error.
bool report_diagnostics(const std::vector<Diagnostic>& diagnostics);

}  // namespace qvx::mksetup
