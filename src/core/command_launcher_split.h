// How the command launcher reads a command line: which part is the program, which part the
// arguments, and whether the shell or a plain process start runs it.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

struct LaunchPlan {
  // true: the shell opens `file` with `parameters` (an absolute path on a drive, so documents
  // open with their application); false: a process is started from the program `file` names,
  // with `parameters` as its arguments.
  bool shell = false;
  Text file;
  Text parameters;
  Text command_line;
};

// A program in double quotes may hold blanks; an unquoted program ends at the first blank, so
// C:\Program Files\x.exe without quotes names the program C:\Program.
LaunchPlan plan_launch(std::string_view command_line);

}  // namespace qvx
