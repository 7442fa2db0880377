// The uninstaller's first start: it cannot delete its own file while it runs, so it prepares a
// directory of its own under the temporary directory (the data files of its UNINST_DAT resource
// and a copy of itself), starts the copy with the directories to work on, and ends.
#pragma once

#include <string_view>

#include "core/setup_state.h"
#include "platform/unique_resource.h"

namespace qvx {

// The data files of the uninstaller's data resource, piece i to file i.
inline constexpr std::string_view kUninstallDataFiles[] = {"QVXDLL_s.ini", "QVXDLL.db", "var_data.ini",
                                                           "variable.ini"};
// The word that ends the copy's arguments.
inline constexpr std::string_view kCopyMarkerArgument = "卸载";

// Makes a fresh uninstaller temporary directory: temporary directory + product name + "-" + a
// fresh temporary name ("<hex>.tmp"), never one that existed before. Returns its path (no
// trailing backslash), or empty when the product name is not usable as a path part or no
// directory could be made.
Text make_uninstaller_temp_dir(std::string_view product_name);

// True when dir has the form make_uninstaller_temp_dir gives for this product: the second start
// works in (and removes) only such a directory.
bool is_uninstaller_temp_dir(std::string_view dir, std::string_view product_name);

// Removes the uninstaller temporary directory (config_dir) with everything in it. Refuses (false,
// nothing removed) when config_dir is no uninstaller temporary directory of product_name. The
// running copy's own file cannot go while it runs; it is left to the system's clean-up of the
// temporary directory.
bool remove_uninstaller_temp_dir(const SetupState& s);

// The UNINST_DAT resource (id 103) of the running program; empty when it has none.
Bytes own_uninstall_data();

// Writes piece i of the data resource (split at "#！★！#") into dir + data file i. A piece the
// resource lacks is not written, and a file of that name left by an earlier run is removed, so
// the copy never loads another run's package DLLs. Returns the number of files written.
int write_uninstall_data_files(const Text& dir, std::string_view uninstall_data);

// The copy's command line: its path and the three arguments, each in double quotes but the
// last, then `extra` (blank-separated) when it is not empty.
Text uninstaller_copy_command_line(std::string_view copy, std::string_view recorded_dir,
                                   std::string_view own_dir, std::string_view extra);

// The first start of the uninstaller at own_program: reads product_name and the recorded
// install directory from uninst.ini beside it, makes a fresh uninstaller temporary directory
// (config_dir), fills it with the data files (variables substituted for this machine) and a copy of
// own_program, and starts the copy with `extra` after its three arguments. With
// inherit_handles the copy inherits this process's inheritable handles. Returns the copy's
// process, or null when uninst.ini names no usable product or the copy could not be written or
// started.
unique_handle start_uninstaller_copy(SetupState& s, const Text& own_program, std::string_view uninstall_data,
                                     std::string_view extra, bool inherit_handles);

}  // namespace qvx
