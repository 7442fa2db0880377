// Registry values and registry files from QVXREG.db (registry_data).
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Writes the entries of registry_data with %InstallPath% replaced by install_dir, imports the
// "file" entries, and stores the entries marked for removal in uninst.ini ("卸载注册表").
void write_registry_entries(SetupState& s);

}  // namespace qvx
