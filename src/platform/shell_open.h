// Opening a file, folder or address with the shell's default action.
#pragma once

#include <string_view>

namespace qvx {

// Opens target as the user would by double-clicking it: a path through its item in the shell
// namespace, anything else (an address) by name. False when the shell could not open it.
bool shell_open(std::string_view target, std::string_view working_directory);

}  // namespace qvx
