// Splitting the program's command line into arguments.
#pragma once

#include <string_view>
#include <vector>

#include "core/text.h"

namespace qvx {

// Arguments are separated by blanks and control characters; a double quote starts or ends a
// quoted stretch, which keeps its blanks and loses the quotes; there are no escape characters.
std::vector<Text> split_arguments(std::string_view text);

// The text behind the program path that starts a full command line (as GetCommandLine gives it:
// the path, quoted or not, then the arguments).
std::string_view arguments_of_command_line(std::string_view command_line);

}  // namespace qvx
