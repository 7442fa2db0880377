// What uninst.ini lists for removal, read as the uninstall procedure reads it: the installed
// files, the registry entries and the shortcut files. Portable (no <windows.h>), so the record's
// fuzz target runs these same functions natively. Nothing here decides a deletion on its own:
// every path still goes through the canonical check of its folder when it is deleted.
#pragma once

#include <functional>
#include <vector>

#include "core/text.h"

namespace qvx {

// The entries of the file list record and of the registry list record, one per line.
std::vector<Text> recorded_file_list(const Bytes& record);
std::vector<Text> recorded_registry_list(const Bytes& record);

// The shortcut files of the "快捷方式" + i values, i from 1 to the recorded count (capped as
// every count from a file is); empty entries left out.
std::vector<Text> recorded_shortcut_list(const Bytes& record);

// ASCII letters in lower case; the bytes of a double-byte character stay as they are, so two
// different characters never fold into one.
Text fold_path_case(std::string_view s);

// True when path lies inside dir, both normalised, letter case ignored (a text test: what it
// lets through is still checked canonically before anything is deleted).
bool lies_inside(const Text& path, const Text& dir);

// The listed files as they lie now. Files under the recorded install directory are looked for
// at the same places under the directory the uninstaller works on only when that directory holds
// the whole recorded layout, every one of them (uninst.ini among them; `exists` says whether a
// file is there): then it is the installation, moved. A copied uninst.exe and uninst.ini run
// from elsewhere (Documents) find no such layout there, and the same-named files of that folder
// are no part of the installation. uninst.exe itself is not looked for: the quiet run moves it
// away before the uninstall starts. A file under neither directory is left out.
std::vector<Text> files_of_installation(const std::vector<Text>& listed, const Text& dir, const Text& recorded_dir,
                                        const std::function<bool(const Text&)>& exists);

}  // namespace qvx
