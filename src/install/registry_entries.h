// Registry values and registry files from QVXREG.db (registry_data).
#pragma once

#include <string_view>

#include "core/setup_state.h"

namespace qvx {

// The private folders under the temporary directory that registry files are imported from.
inline constexpr std::string_view kRegistryFolderPrefix = "qvx-reg-";

// Writes the entries of registry_data with %InstallPath% replaced by install_dir, imports the
// "file" entries, and stores the entries marked for removal in uninst.ini ("卸载注册表").
void write_registry_entries(SetupState& s);

}  // namespace qvx
