/*
 * Keeps a list of paths the run made and deletes them on request or all together at the end. Both
 * ways lead through remove_now, which asks removable_temporary again just before deleting, so
 * remembering a path does not by itself allow its removal.
 */
#include "platform/run_temporaries.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/contained_path.h"
#include "platform/contained_delete.h"
#include "platform/files.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

std::vector<Text>& remembered() {
  static std::vector<Text> paths;
  return paths;
}

void remove_now(const Text& path) {
  if (!removable_temporary(path)) return;
  if (directory_exists(path)) {
    (void)remove_tree(path);
    return;
  }
  const std::wstring w = widen(path);
  // DeleteFileW refuses a read-only file, so the attributes are cleared first.
  SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!DeleteFileW(w.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    MoveFileExW(w.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

}  // namespace

bool removable_temporary(std::string_view path) {
  const Text p = system_canonical_path(path);
  const Text temp = system_canonical_path(temp_dir());
  if (p.empty() || temp.empty() || !is_inside(p, temp)) return false;
  // The program itself (a package run from an archive tool's folder in the temporary folder)
  // and the folders that hold it are never a temporary of the run.
  const Text program = system_canonical_path(exe_path());
  // With the program at Temp\a\setup.exe, both that file and Temp\a are refused, while Temp\b may
  // go.
  return !iequals_ascii(program, p) && !is_inside(program, p);
}

void remember_temporary(std::string_view path) {
  if (!path.empty()) remembered().emplace_back(path);
}

void remove_temporary(std::string_view path) {
  auto& paths = remembered();
  // The match is exact, so the path must be spelled as it was remembered.
  const auto at = std::find(paths.begin(), paths.end(), path);
  if (at == paths.end()) return;
  paths.erase(at);
  remove_now(Text(path));
}

void remove_run_temporaries() {
  auto& paths = remembered();
  while (!paths.empty()) {
    // Copied and taken off the list before the removal, so a path that cannot be removed does not
    // keep the loop running.
    const Text path = paths.back();
    paths.pop_back();
    remove_now(path);
  }
}

}  // namespace qvx
