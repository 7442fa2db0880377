#include "platform/files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/archive_signature.h"
#include "core/package_blocks.h"
#include "core/text.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

DWORD access_rights(int access) {
  switch (access) {
    case 1: return GENERIC_READ;
    case 2: return GENERIC_WRITE;
    case 3: return GENERIC_READ | GENERIC_WRITE;
    default: return FILE_READ_DATA | FILE_WRITE_DATA;
  }
}

DWORD share_mode(int share) {
  switch (share) {
    case 1: return FILE_SHARE_READ;
    case 2: return FILE_SHARE_WRITE;
    case 3: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;
  }
}

DWORD attributes(std::string_view path) { return GetFileAttributesW(widen(path).c_str()); }

}  // namespace

Win32File::Win32File(std::string_view path, int access, int share)
    : h_(CreateFileW(widen(path).c_str(), access_rights(access), share_mode(share), nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

std::uint64_t Win32File::size() {
  LARGE_INTEGER n{};
  if (!h_ || !GetFileSizeEx(h_.get(), &n)) return 0;
  return static_cast<std::uint64_t>(n.QuadPart);
}

bool Win32File::seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return h_ && SetFilePointerEx(h_.get(), to, nullptr, FILE_BEGIN);
}

std::size_t Win32File::read(char* into, std::size_t n) {
  if (!h_) return 0;
  std::size_t total = 0;
  while (total < n) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - total, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(h_.get(), into + total, chunk, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

bool Win32File::write(std::string_view bytes) {
  if (!h_) return false;
  std::size_t total = 0;
  while (total < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - total, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(h_.get(), bytes.data() + total, chunk, &put, nullptr) || put == 0) return false;
    total += put;
  }
  return true;
}

std::unique_ptr<Win32File> open_for_search(std::string_view path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto f = std::make_unique<Win32File>(path, 1, 3);
    if (f->is_open() && f->size() > 0) return f;
    Sleep(100);
  }
  return nullptr;
}

Bytes read_file(std::string_view path) {
  Win32File f(path, 1, 3);
  if (!f.is_open()) return {};
  const std::uint64_t n = f.size();
  if (n > 0x7FFFFFFFull) return {};
  Bytes out(static_cast<std::size_t>(n), '\0');
  out.resize(f.read(out.data(), out.size()));
  return out;
}

namespace {
bool write_all(HANDLE h, std::string_view bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - total, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(h, bytes.data() + total, chunk, &put, nullptr) || put == 0) return false;
    total += put;
  }
  return true;
}
}  // namespace

bool write_file(std::string_view path, std::string_view bytes) {
  // The bytes go to a new file beside the target, which replaces the target only once it is
  // whole: a write that fails part-way (a full disk) leaves the old file as it was, never a
  // truncated one. The new name is created, never opened: nothing that already lies there is
  // written through.
  const std::wstring target = widen(path);
  std::wstring fresh;
  unique_file h;
  for (unsigned attempt = 0; attempt < 16 && !h; ++attempt) {
    // Not std::to_wstring: it links the C library's printf into the stub.
    fresh = target + L"." + widen(dec(GetCurrentProcessId())) + L"-" + widen(dec(GetTickCount() + attempt)) + L".new";
    h.reset(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  if (!h) return false;
  const bool written = write_all(h.get(), bytes) && FlushFileBuffers(h.get());
  h.reset();
  if (!written || !MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(fresh.c_str());
    return false;
  }
  return true;
}

bool file_exists(std::string_view path) {
  const DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool directory_exists(std::string_view path) {
  const DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool create_directory(std::string_view path) {
  return CreateDirectoryW(widen(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool delete_file(std::string_view path) { return DeleteFileW(widen(path).c_str()) != 0; }

bool directory_has_files(std::string_view dir) {
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW(widen(Text(dir) + "\\*.*").c_str(), &fd));
  if (!find) return false;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  } while (FindNextFileW(find.get(), &fd));
  return false;
}

namespace {
bool remove_tree_w(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (find) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring full = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A directory link is removed as a link; what it points to is not ours.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
          RemoveDirectoryW(full.c_str());
        } else {
          remove_tree_w(full);
        }
      } else {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
          SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find.get(), &fd));
  }
  return RemoveDirectoryW(dir.c_str()) != 0;
}
}  // namespace

bool remove_tree(std::string_view path) {
  Text p = normalise_path(path);
  // A drive root ("C:"), a bare name or the empty path is never removed as a tree.
  if (p.size() < 4 || p[1] != ':' || p[2] != '\\') return false;
  return remove_tree_w(widen(p));
}

namespace {
// A path as the program's GBK texts can hold it: the path itself when GBK has every one of its
// characters, else its short form, whose 8.3 names are ASCII (a user named "Jörg", a Korean
// temporary folder). Empty when neither works: a volume that keeps no short names.
Text gbk_usable_path(const std::wstring& wide) {
  Text gbk = narrow(wide);
  if (widen(gbk) == wide) return gbk;
  const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring short_form(n, L'\0');
  const DWORD m = GetShortPathNameW(wide.c_str(), short_form.data(), n);
  if (m == 0 || m >= n) return {};
  short_form.resize(m);
  gbk = narrow(short_form);
  return widen(gbk) == short_form ? gbk : Text();
}
}  // namespace

Text temp_dir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  Text t = n == 0 || n > MAX_PATH + 1 ? Text() : gbk_usable_path(std::wstring(buf, n));
  if (t.empty()) {
    // The Windows folder's own temporary folder, which every Windows has and whose name GBK holds.
    n = GetWindowsDirectoryW(buf, MAX_PATH);
    if (n == 0 || n > MAX_PATH - 6) return {};
    t = gbk_usable_path(std::wstring(buf, n) + L"\\Temp\\");
    if (t.empty()) return {};
  }
  if (!ends_with_char(t, '\\')) t.push_back('\\');
  return t;
}

Text exe_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      const std::wstring wide(buf.data(), n);
      const Text usable = gbk_usable_path(wide);
      return usable.empty() ? narrow(wide) : usable;
    }
    buf.resize(buf.size() * 2);
  }
}

Text exe_dir() {
  Text p = exe_path();
  std::size_t slash = rfind_char(p, '\\');
  return slash == Text::npos ? Text() : p.substr(0, slash);
}

Text exe_name() {
  Text p = exe_path();
  std::size_t slash = rfind_char(p, '\\');
  return slash == Text::npos ? p : p.substr(slash + 1);
}

namespace {
bool signature_needs_repair_in(ByteFile& f) {
  char at0[8] = {}, at1[8] = {};
  std::size_t n0 = 0, n1 = 0;
  if (f.seek(0)) n0 = f.read(at0, 8);
  if (f.seek(1)) n1 = f.read(at1, 8);
  return signature_needs_repair(std::string_view(at0, n0), std::string_view(at1, n1));
}
}  // namespace

void repair_archive_signature(std::string_view path, std::uint64_t offset) {
  {
    Win32File f(path, 1, 3);
    if (!signature_needs_repair_in(f)) return;
  }
  Win32File f(path, 0, 0);
  if (f.seek(offset)) (void)f.write("7z");
}

void repair_archive_signature(ByteFile& file, std::uint64_t offset) {
  if (signature_needs_repair_in(file) && file.seek(offset)) (void)file.write("7z");
}

bool append_mode_tag(std::string_view path, std::string_view tag) {
  Win32File f(path, 0, 0);
  if (!f.is_open()) return false;
  // The block starts with its 0x00 separator right at the old end of the file.
  const Bytes block = blocks::mode_tag_block(tag);
  return f.seek(f.size()) && f.write(block);
}

}  // namespace qvx
