// Windows side of the OS interface: W functions, UTF-16 paths in the \\?\ form, handles shared
// for reading and writing, reparse points never followed.
#include <windows.h>

#include "archiver/os.h"

namespace qvx::arc::os {
namespace {

// wchar_t is 16 bits wide on Windows, like char16_t. The pointer is valid only while p lives, so a
// temporary path must be used within the same expression.
const wchar_t* w(const Path& p) { return reinterpret_cast<const wchar_t*>(p.c_str()); }

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  // Win32 calls report failure with either value: CreateFileW gives INVALID_HANDLE_VALUE, others
  // give null.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Returns whether closing worked, which WinOutFile::finish passes on. With nothing to close it
  // returns true, so the destructor can run after it without harm.
  bool reset() {
    bool ok = true;
    if (valid()) ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

class WinInput final : public InStream {
 public:
  explicit WinInput(HANDLE h) : h_(h) {}
  // Has to succeed before the first read: while size_ is 0, read_at reports every offset as the
  // end.
  [[nodiscard]] bool load_size() {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h_.get(), &size)) return false;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
  }
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n, std::size_t& got) override {
    got = 0;
    if (offset >= size_) return true;
    // ReadFile takes a 32-bit count. A larger request is cut to 1 GiB and comes back as a short
    // read.
    if (n > (1u << 30)) n = 1u << 30;
    // On a handle opened without FILE_FLAG_OVERLAPPED the read still waits, and the structure only
    // supplies the position. Offset 0x100000010 splits into OffsetHigh 1 and Offset 0x10.
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(h_.get(), into, static_cast<DWORD>(n), &read, &ov)) {
      // With an explicit offset, Windows reports the end of the file as an error. It can occur
      // here if the file has shrunk since its size was loaded, and gives success with got = 0.
      return GetLastError() == ERROR_HANDLE_EOF;
    }
    got = read;
    return true;
  }

 private:
  Handle h_;
  std::uint64_t size_ = 0;
};

class WinOutFile final : public OutFile {
 public:
  explicit WinOutFile(HANDLE h) : h_(h) {}
  bool write(const std::uint8_t* data, std::size_t n) override {
    while (n > 0) {
      DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
      DWORD done = 0;
      // Zero bytes written counts as failure, or the loop would never advance.
      if (!WriteFile(h_.get(), data, chunk, &done, nullptr) || done == 0) return false;
      data += done;
      n -= done;
    }
    return true;
  }
  bool finish(std::optional<std::uint64_t> mtime) override {
    if (mtime) {
      FILETIME ft{static_cast<DWORD>(*mtime), static_cast<DWORD>(*mtime >> 32)};
      // The null arguments leave the creation and access times alone. The result is ignored, so
      // only the close decides whether finish succeeds.
      SetFileTime(h_.get(), nullptr, nullptr, &ft);
    }
    return h_.reset();
  }

 private:
  Handle h_;
};

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::unique_ptr<InStream> open_input(const Path& path) {
  Path full = output_root(path);
  HANDLE h = CreateFileW(w(full.empty() ? path : full), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto in = std::make_unique<WinInput>(h);
  // The WinInput already owns the handle, so returning here closes it.
  if (!in->load_size()) return nullptr;
  return in;
}

Path output_root(const Path& dir) {
  if (dir.empty()) return {};
  // Windows does not normalise a path with this prefix, so it is kept as given except for trailing
  // separators. The limit of 7 leaves "\\?\C:\" whole.
  if (dir.rfind(u"\\\\?\\", 0) == 0) {
    Path d = dir;
    while (d.size() > 7 && is_sep(d.back())) d.pop_back();
    return d;
  }
  // The first call returns the length with the terminating null, the second without it: for "C:\a"
  // 5, then 4. The resize below drops the spare character.
  DWORD n = GetFullPathNameW(w(dir), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w(dir), n, full.data(), nullptr);
  full.resize(n);
  while (full.size() > 3 && is_sep(full.back())) full.pop_back();
  if (full.size() == 3 && full[1] == L':') full.pop_back();  // "C:\" -> "C:" joins as "C:\x"
  Path p(full.begin(), full.end());
  // A network path needs its own prefix: "\\srv\share" becomes "\\?\UNC\srv\share".
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return u"\\\\?\\UNC\\" + p.substr(2);
  return u"\\\\?\\" + p;
}

bool create_directories(const Path& dir) {
  // A bare volume such as "\\?\C:" cannot be created, only looked for. The added backslash asks
  // about its root directory.
  if (dir.size() == 6 && dir[5] == u':') return GetFileAttributesW(w(dir + u"\\")) != INVALID_FILE_ATTRIBUTES;
  // Walk forward from the volume root (after \\?\C: or \\?\UNC\server\share).
  std::size_t start = 4;
  if (dir.rfind(u"\\\\?\\UNC\\", 0) == 0) {
    // Index 8 is the first letter of the server name. In "\\?\UNC\srv\share\x" the two searches
    // find 11 and 17, so nothing shorter than the share is tried. A path that ends at the share
    // starts at its own end.
    start = dir.find(u'\\', 8);
    if (start != Path::npos) start = dir.find(u'\\', start + 1);
    if (start == Path::npos) start = dir.size();
  }
  for (std::size_t i = start; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == u'\\') {
      Path part = dir.substr(0, i);
      if (part.size() <= 6) continue;  // "\\?\C:" itself
      DWORD a = GetFileAttributesW(w(part));
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
      // Another process may create the level between the look and this call, so an existing name
      // is no failure. If it is a file, the last check catches it.
      if (!CreateDirectoryW(w(part), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
  }
  DWORD a = GetFileAttributesW(w(dir));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

Kind kind_of(const Path& path) {
  DWORD a = GetFileAttributesW(w(path));
  if (a == INVALID_FILE_ATTRIBUTES) return Kind::missing;
  // Tested before the directory bit, because a junction or directory link carries both.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::other;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? Kind::directory : Kind::file;
}

bool make_directory(const Path& path) {
  if (CreateDirectoryW(w(path), nullptr)) return true;
  const DWORD error = GetLastError();
  // Whatever the reason for the failure, a real directory at the path is enough; kind_of reports a
  // link as other, so a link is not.
  const bool there = kind_of(path) == Kind::directory;
  SetLastError(error);  // the caller reports why the creation failed, not what the look found
  return there;
}

std::unique_ptr<OutFile> create_file(const Path& path) {
  DWORD a = GetFileAttributesW(w(path));
  if (a != INVALID_FILE_ATTRIBUTES) {
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
      // Remove the link itself; its target is never touched.
      if (a & FILE_ATTRIBUTE_DIRECTORY) {
        // A directory link goes through RemoveDirectoryW, since DeleteFileW refuses directories.
        if (!RemoveDirectoryW(w(path))) return nullptr;
      } else {
        SetFileAttributesW(w(path), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(w(path))) return nullptr;
      }
    } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
      return nullptr;
    } else if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
      // CREATE_ALWAYS refuses a read-only file and one whose hidden/system bits we do not pass.
      SetFileAttributesW(w(path), FILE_ATTRIBUTE_NORMAL);
    }
  }
  // Others may read the file while it is written, but a second writer is refused.
  HANDLE h = CreateFileW(w(path), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WinOutFile>(h);
}

bool remove_file(const Path& path) {
  // DeleteFileW refuses a read-only file. A failure here is ignored, as the delete then gives the
  // result.
  SetFileAttributesW(w(path), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(w(path)) != 0;
}

std::uint32_t last_error() { return GetLastError(); }

void set_attributes(const Path& path, std::uint32_t attrib, bool is_dir) {
  // Only the plain attribute bits; directory, reparse, compressed and the Unix extension half are
  // facts of the archive's origin, not something to ask of this file system.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // For a directory with 0x31 the mask drops the directory bit and leaves 0x21, and the next line
  // drops read-only, leaving 0x20.
  DWORD a = attrib & kSettable;
  if (is_dir) a &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  // FILE_ATTRIBUTE_NORMAL is valid only on its own and clears the other settable bits.
  SetFileAttributesW(w(path), a == 0 ? FILE_ATTRIBUTE_NORMAL : a);
}

void set_directory_time(const Path& path, std::uint64_t mtime) {
  // FILE_FLAG_BACKUP_SEMANTICS is required to open a directory at all. With
  // FILE_FLAG_OPEN_REPARSE_POINT a link gets the time itself, not its target.
  HANDLE h = CreateFileW(w(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  Handle guard(h);
  if (!guard.valid()) return;
  FILETIME ft{static_cast<DWORD>(mtime), static_cast<DWORD>(mtime >> 32)};
  SetFileTime(h, nullptr, nullptr, &ft);
}

unsigned processor_count() {
  // The affinity mask, not the machine's count: a setup started with a restricted affinity
  // should not run more threads than it may use.
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    // Each step clears the lowest set bit, so the mask 1011 goes to 1010, 1000 and 0, giving 3.
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  // Reached when the query fails or the mask is zero, as it can be for a process that spans
  // several processor groups.
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

}  // namespace qvx::arc::os
