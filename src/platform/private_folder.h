// The working folders of a run under the temporary folder (the archiver DLL, package DLLs), and
// files in them that code is loaded from. The temporary folder belongs to the user: any program
// the user runs may watch it, so an elevated setup keeps what it loads where only administrators
// can write, and checks it before the load.
#pragma once

#include <string_view>

#include "core/text.h"
#include "platform/unique_resource.h"

namespace qvx {

// The file in each working folder that its run holds open until it ends: while it cannot be
// deleted, the folder is in use.
inline constexpr std::string_view kOwnerLockName = "owner.lock";

// Creates a fresh folder parent + prefix + fresh name (never one found in place), whose access
// list grants full control to Administrators and SYSTEM when the process is elevated and to the
// user alone otherwise, with no entries inherited from the temporary folder, and takes its owner
// lock. Returns the folder's path without a trailing backslash; empty when it cannot be made.
Text make_private_folder(const Text& parent, std::string_view prefix);

// Creates a fresh folder parent + fresh name with the same access list as make_private_folder,
// without an owner lock (for a folder the run removes itself, such as the configuration
// folder). Returns the path without a trailing backslash; empty when it cannot be made.
Text make_private_temp_folder(const Text& parent);

// Removes every folder parent + prefix + "*" whose owner has ended: its owner lock can be
// deleted, or it has none (left by a run that ended before it took one). A folder whose lock is
// held stays whole, whatever it holds.
void sweep_private_folders(const Text& parent, std::string_view prefix);

// Removes what can be removed of the folders this run made (loaded DLLs stay, and with them
// their folders, which the next run's sweep removes). For the end of the process: first each
// routine registered with on_private_folders_removal lets go of what it holds in them.
void remove_own_private_folders();

// Removes folder at the end of the run, after this run's own folders, when it is empty then: a
// container that runs share for their private folders (the package DLLs' folder).
void remove_at_end_when_empty(const Text& folder);

// Registers a routine that closes or unloads what the run holds in its folders (a held or loaded
// DLL), so that remove_own_private_folders can remove them.
void on_private_folders_removal(void (*let_go)());

// True when the access list of the folder is what make_private_folder gives: protected, nothing
// inherited, and only Administrators and SYSTEM (elevated) or only the user (not elevated).
bool has_private_access_list(const Text& folder);

// Writes bytes as the file at path, then opens it again for reading, denying writes and deletes
// to everyone else, and reads it back through that handle: the result is that handle when the
// file holds exactly the bytes written, else null. While the handle is open the file stays as
// checked, so code loaded from it meanwhile is the code that was written.
unique_file write_and_hold(const Text& path, std::string_view bytes);

}  // namespace qvx
