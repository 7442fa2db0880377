#include "platform/run_temporaries.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

std::vector<Text>& remembered() {
  static std::vector<Text> paths;
  return paths;
}

// The full path with "." and ".." resolved and "\" only; empty for a device, stream or
// otherwise odd form that nothing of ours ever makes.
std::wstring canonical(std::string_view path) {
  std::wstring in = widen(path);
  std::replace(in.begin(), in.end(), L'/', L'\\');
  if (in.empty() || in.rfind(L"\\\\", 0) == 0 || in.find(L':', 2) != std::wstring::npos) return {};
  const DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(in.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return {};
  full.resize(got);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

// Whether inner lies inside outer (or is outer, when or_equal) on a component boundary, letters
// compared without regard to case as the file system does.
bool inside(const std::wstring& inner, const std::wstring& outer, bool or_equal) {
  if (inner.empty() || outer.empty() || inner.size() < outer.size()) return false;
  if (CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                           static_cast<int>(outer.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  if (inner.size() == outer.size()) return or_equal;
  return outer.back() == L'\\' || inner[outer.size()] == L'\\';
}

void remove_now(const Text& path) {
  if (!removable_temporary(path)) return;
  if (directory_exists(path)) {
    (void)remove_tree(path);
    return;
  }
  const std::wstring w = widen(path);
  SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!DeleteFileW(w.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    MoveFileExW(w.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

}  // namespace

bool removable_temporary(std::string_view path) {
  const std::wstring p = canonical(path);
  const std::wstring temp = canonical(temp_dir());
  if (p.empty() || temp.empty() || !inside(p, temp, false)) return false;
  // The program itself (a package run from an archive tool's folder in the temporary folder)
  // and the folders that hold it are never a temporary of the run.
  return !inside(canonical(exe_path()), p, true);
}

void remember_temporary(std::string_view path) {
  if (!path.empty()) remembered().emplace_back(path);
}

void remove_temporary(std::string_view path) {
  auto& paths = remembered();
  const auto at = std::find(paths.begin(), paths.end(), path);
  if (at == paths.end()) return;
  paths.erase(at);
  remove_now(Text(path));
}

void remove_run_temporaries() {
  auto& paths = remembered();
  while (!paths.empty()) {
    const Text path = paths.back();
    paths.pop_back();
    remove_now(path);
  }
}

}  // namespace qvx
