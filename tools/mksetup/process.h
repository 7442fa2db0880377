// Running the outside programs the builder relies on (7zz, osslsigncode).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace qvx::mksetup {

// The program's path: a name with a slash is taken as it is, other names are looked up on PATH.
// Empty when there is no such executable file.
std::string find_program(std::string_view name);

struct RunResult {
  int exit_code = -1;  // -1: ended by a signal
  std::string errors;  // what it wrote to its standard error
};

// Runs argv (argv[0] a path) in the folder `cwd` with extra environment entries ("NAME=value"),
// standard input from /dev/null. Its standard output is handed to on_output as it arrives.
// When the builder is interrupted the program is asked to stop too. Fails only when the
// program cannot be started.
Result<RunResult> run_program(const std::vector<std::string>& argv, const std::string& cwd,
                              const std::vector<std::string>& env,
                              const std::function<void(std::string_view)>& on_output);

}  // namespace qvx::mksetup
