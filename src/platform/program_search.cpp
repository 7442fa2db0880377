/*
 * Turns a program name into the path of an existing file. A full path is only checked for
 * existence; a bare name is tried in each folder that search_dirs builds from the system folder,
 * the Windows folder and PATH, and the first hit wins. Folders are brought to one canonical form
 * before they are compared, so that the program's own folder and the current folder are recognised
 * in other spellings too. Nothing is cached: each search reads PATH and the current folder afresh.
 */
#include "platform/program_search.h"

#include <windows.h>

#include <vector>

namespace qvx {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:tool.exe" fails here because it counts from the current folder of drive C, and "\tool.exe"
// because it has no drive.
bool is_full_path(std::wstring_view p) {
  const bool drive = p.size() >= 3 && p[1] == L':' && is_separator(p[2]);
  const bool unc = p.size() >= 3 && is_separator(p[0]) && is_separator(p[1]) && !is_separator(p[2]);
  return drive || unc;
}

// Full path, "." and ".." resolved, no trailing separator: the form two folders are compared in.
std::wstring canonical_dir(std::wstring_view dir) {
  const std::wstring in(dir);
  const DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring out(n, L'\0');
  const DWORD m = GetFullPathNameW(in.c_str(), n, out.data(), nullptr);
  // The first call counts the terminator and the second does not, so m >= n means the result no
  // longer fits.
  if (m == 0 || m >= n) return {};
  out.resize(m);
  while (out.size() > 3 && is_separator(out.back())) out.pop_back();
  return out;
}

// An empty path, as a failed lookup gives, equals nothing. The comparison ignores case.
bool same_dir(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring system_dir(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buf[MAX_PATH + 1];
  const UINT n = get(buf, MAX_PATH + 1);
  // With too small a buffer the call returns the size it needs, which is above MAX_PATH.
  return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buf, n);
}

std::wstring environment_value(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  const DWORD m = GetEnvironmentVariableW(name, v.data(), n);
  v.resize(m < n ? m : 0);
  return v;
}

std::wstring own_dir() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A result that fills the whole buffer was cut off, so the buffer doubles (260, 520, ...)
    // until the path fits with room to spare.
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      const std::size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring() : canonical_dir(path.substr(0, slash));
    }
    buf.resize(buf.size() * 2);
  }
}

std::wstring current_dir() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring d(n, L'\0');
  const DWORD m = GetCurrentDirectoryW(n, d.data());
  if (m == 0 || m >= n) return {};
  d.resize(m);
  return canonical_dir(d);
}

// The folders searched, in order, each an absolute folder that is neither of the forbidden ones.
std::vector<std::wstring> search_dirs() {
  std::vector<std::wstring> candidates = {system_dir(GetSystemDirectoryW), system_dir(GetWindowsDirectoryW)};
  const std::wstring path = environment_value(L"PATH");
  std::size_t start = 0;
  // For "C:\A;D:\B" (9 characters) start goes 0, 5, 10 and the loop ends. Empty entries are
  // collected too and fall out at is_full_path.
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring entry = path.substr(start, end - start);
    // PATH entries may be quoted, and a quote in front would make is_full_path refuse the folder.
    std::erase(entry, L'"');
    candidates.push_back(std::move(entry));
    start = end + 1;
  }

  const std::wstring forbidden[] = {own_dir(), current_dir()};
  std::vector<std::wstring> dirs;
  for (const std::wstring& c : candidates) {
    if (!is_full_path(c)) continue;  // "." and other relative entries mean the current folder
    const std::wstring dir = canonical_dir(c);
    if (dir.empty()) continue;
    bool skip = false;
    for (const std::wstring& f : forbidden) skip = skip || same_dir(dir, f);
    if (!skip) dirs.push_back(dir);
  }
  return dirs;
}

bool is_file(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring find_program(std::wstring_view name) {
  if (name.empty()) return {};
  if (is_full_path(name)) return is_file(std::wstring(name)) ? std::wstring(name) : std::wstring();
  if (name.find_first_of(L"\\/:") != std::wstring_view::npos) return {};

  std::wstring file(name);
  // Any dot counts as an extension: "regsvr32" becomes "regsvr32.exe", while "tool.v2" is searched
  // as it stands.
  if (file.find(L'.') == std::wstring::npos) file += L".exe";
  for (const std::wstring& dir : search_dirs()) {
    std::wstring candidate = dir;
    // A drive root such as "C:\" keeps its separator in canonical_dir; other folders need one
    // added. back() is valid because search_dirs drops empty folders.
    if (!is_separator(candidate.back())) candidate += L'\\';
    candidate += file;
    if (is_file(candidate)) return candidate;
  }
  return {};
}

}  // namespace qvx
