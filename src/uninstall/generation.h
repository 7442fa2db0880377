// Writing the uninstaller: uninst.exe, uninst.ini and the product's Add/Remove Programs entry.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Writes uninst.ini's configuration section, the product key, uninst.exe (the stub image with
// its icon, version and data resources replaced and the uninstaller's mode tag), the registry
// entries, and the list of installed files.
void write_uninstaller(SetupState& s);

// The same with the program file whose image becomes the uninstaller named explicitly.
void write_uninstaller_from(SetupState& s, const Text& own_program);

}  // namespace qvx
