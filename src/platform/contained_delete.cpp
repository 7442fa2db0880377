#include "platform/contained_delete.h"

#include <windows.h>

#include <vector>

#include "core/contained_path.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

// Calls fill(buffer, size) until the buffer is large enough; empty when the call fails.
template <typename Fill>
std::wstring grown(Fill fill) {
  std::vector<wchar_t> buf(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n + 1);
  }
  return {};
}

// Every existing part under its long name; the parts that do not exist (a file already gone)
// stay as they are behind the longest existing folder.
Text long_form(const Text& canonical) {
  const std::wstring w = widen(canonical);
  const std::wstring expanded =
      grown([&](wchar_t* buf, DWORD size) { return GetLongPathNameW(w.c_str(), buf, size); });
  if (!expanded.empty()) {
    // A long name GBK cannot hold keeps the short form it came in (temp_dir() names a folder so).
    Text gbk = narrow(expanded);
    if (widen(gbk) == expanded) return gbk;
  }
  const std::size_t slash = rfind_char(canonical, '\\');
  if (slash == Text::npos || slash <= 2) return canonical;  // the drive root
  return long_form(canonical.substr(0, slash)) + canonical.substr(slash);
}

DWORD attributes(const Text& path) { return GetFileAttributesW(widen(path).c_str()); }

// Whether a folder between root (exclusive) and path (exclusive) is a link.
bool link_in_between(const Text& path, std::string_view root) {
  for (std::size_t at = path.find('\\', root.size() + 1); at != Text::npos; at = path.find('\\', at + 1)) {
    // Parts are walked by characters: a trail byte 0x5C is not a separator.
    if (rfind_char(std::string_view(path).substr(0, at + 1), '\\') != at) continue;
    const DWORD a = attributes(path.substr(0, at));
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  }
  return false;
}

}  // namespace

Text system_canonical_path(std::string_view path) {
  const Text lexical = canonical_drive_path(path);
  if (lexical.empty()) return {};
  const std::wstring w = widen(lexical);
  const std::wstring full =
      grown([&](wchar_t* buf, DWORD size) { return GetFullPathNameW(w.c_str(), size, buf, nullptr); });
  const Text resolved = canonical_drive_path(narrow(full));
  if (resolved.empty()) return {};
  return canonical_drive_path(long_form(resolved));
}

ContainedDelete delete_contained_file(std::string_view path, std::string_view root, unsigned long* error) {
  const Text p = system_canonical_path(path);
  if (p.empty() || !is_inside(p, root) || link_in_between(p, root)) return ContainedDelete::refused;
  const std::wstring w = widen(p);
  const DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return ContainedDelete::missing;
  BOOL ok = FALSE;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The link itself goes; whatever it points at is not ours.
    ok = (a & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(w.c_str()) : DeleteFileW(w.c_str());
  } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
    return ContainedDelete::refused;
  } else {
    SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    ok = DeleteFileW(w.c_str());
  }
  if (ok) return ContainedDelete::deleted;
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return ContainedDelete::missing;
  if (error) *error = e;
  return ContainedDelete::failed;
}

}  // namespace qvx
