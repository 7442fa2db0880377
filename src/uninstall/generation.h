// Writing the uninstaller: uninst.exe, uninst.ini and the product's Add/Remove Programs entry.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Writes uninst.ini's configuration section, the product key, uninst.exe (the stub image with
// its icon, version and data resources replaced and the uninstaller's mode tag), the registry
// entries, and the list of installed files. Returns what could not be written (uninst.exe,
// uninst.ini or a value of the product key), with the system's reason, each failure also in the
// run log; empty when everything was written.
[[nodiscard]] Text write_uninstaller(SetupState& s);

// The same with the program file whose image becomes the uninstaller named explicitly. Without
// register_product only uninst.exe and uninst.ini are written (into the install directory): no
// product key and no registry entries, as after an installation that failed.
[[nodiscard]] Text write_uninstaller_from(SetupState& s, const Text& own_program, bool register_product = true);

// uninst.exe and uninst.ini alone, for an installation whose payload did not arrive whole: the
// files that did arrive can be removed, and nothing outside the install directory is written.
[[nodiscard]] Text write_uninstaller_files_only(SetupState& s);

}  // namespace qvx
