// The uninstall procedure: what the uninstaller removes, in its order, from what the installation
// recorded in uninst.ini and the product key.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>
#include <vector>

#include "core/setup_state.h"

namespace qvx {

// What the procedure shows; the uninstall window supplies it (the quiet mode leaves it empty).
// Progress lines go to the running window through progress_line().
struct UninstallUi {
  std::function<void(std::string_view)> plain_item;  // a list item that does not touch the label
  std::function<void(int)> set_progress;             // the progress bar, 0 to 100
  std::function<void()> running;                     // the window switches to its running state
  std::function<void()> finished;                    // the window switches to its finished state
};

enum class UninstallOutcome { done, vetoed, refused };

// Runs the whole uninstall: the hosts' veto, the uninstall commands, the removals, the final
// notice. Refuses (removing nothing) when the record names no usable product
// (is_usable_product_name), since every path built from the product name would then name a
// folder shared with everything else, and when there is no install directory to work on.
// Listed files are deleted only inside the install directory: a file under the recorded
// directory is looked for under the directory the uninstaller works on, any other is left.
UninstallOutcome run_uninstall(SetupState& s, const UninstallUi& ui);

// The install directory the procedure works on: argument 2, normalised.
Text uninstall_directory(const SetupState& s);

// Files of `files` that no skip entry keeps. An entry naming an existing directory (relative to
// dir) keeps every file whose path contains that directory's path in any letter case; any other
// entry keeps exactly that path.
std::vector<Text> apply_skip_list(const std::vector<Text>& files, const std::vector<Text>& skip,
                                  const Text& dir);

// Deletes the value named by the text after the path's last backslash, or else the key the path
// names (a key with subkeys stays).
bool remove_registry_item(HKEY root, std::string_view path);

// Directories below dir, every one after the directories below it; links are not followed.
std::vector<Text> directory_walk(const Text& dir);

// The sweep that ends the uninstall: every directory below dir (and dir itself) that holds no
// file is removed, children first, each with its progress line; a directory that still holds
// anything stays. Fills search_results.
void remove_empty_directories(SetupState& s, const Text& dir);

// Folders that are never removed as a whole, whatever a record says: drive roots and the
// system's shared folders.
bool is_protected_folder(const Text& path);

}  // namespace qvx
