// Opening a file, folder or address with the shell's default action, and OLE for the program's
// thread.
#pragma once

#include <string_view>

namespace qvx {

// Opens target as the user would by double-clicking it: a path through its item in the shell
// namespace, anything else (an address) by name. False when the shell could not open it.
bool shell_open(std::string_view target, std::string_view working_directory);

// OLE on the calling thread, set up the first time something needs it (the shell's verbs, a
// package DLL) and kept until the process ends. An installation that needs neither, as most
// background runs, never pays for it.
void ole_for_this_thread();

}  // namespace qvx
