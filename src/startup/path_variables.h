// Built-in path variables and the special folders they resolve to on this machine.
#pragma once

#include <string_view>

#include "core/setup_state.h"

namespace qvx {

// The special folders by the numbers the configuration has always used: 3 desktop directory,
// 6 start-menu programs, 10 system directory, 11 temporary directory. Each ends with a
// backslash; empty when it cannot be resolved.
Text special_folder(int number);

// The quick-launch folder: the AppData form when it exists as a directory, else the older form.
// The one rule for the %QuickLaunch% variable and for the folder the quick-launch option governs:
// two rules gave two spellings of one folder on Windows Vista to 8.1, and unticking the option
// then never kept a shortcut out of it.
Text quick_launch_folder();

// The integer part of major + minor / 10 of the version the system reports to this program.
int windows_major_version();

// The value of a variable.ini section: the built-in names resolve on this machine (the product
// texts from data.ini as it stands now); any other name keeps its stored value.
Text resolve_variable(const SetupState& s, std::string_view name, std::string_view stored);

}  // namespace qvx
