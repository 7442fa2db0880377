// POSIX side of the OS interface: UTF-8 file names, positional reads, no link ever followed.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "archiver/os.h"

namespace qvx::arc::os {
namespace {

std::string to_utf8(const Path& p) {
  std::string out;
  out.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    std::uint32_t c = p[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < p.size() && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below
      // as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate has no valid UTF-8 form. Names that differ only in such units therefore
      // become the same file name.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Owns one descriptor. A negative value means none, so the result of a failed open can be wrapped
// first and tested afterwards.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

class PosixInput final : public InStream {
 public:
  PosixInput(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  // Reading at or past the end succeeds with got = 0; false is left for real errors. pread may
  // return less than n, so a caller that needs all of it must loop. It also leaves the file
  // position alone, so reads do not depend on each other.
  bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n, std::size_t& got) override {
    got = 0;
    if (offset >= size_) return true;
    for (;;) {
      ssize_t r = ::pread(fd_.get(), into, n, static_cast<off_t>(offset));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      got = static_cast<std::size_t>(r);
      return true;
    }
  }

 private:
  Fd fd_;
  std::uint64_t size_;
};

class PosixOutFile final : public OutFile {
 public:
  explicit PosixOutFile(int fd) : fd_(fd) {}
  bool write(const std::uint8_t* data, std::size_t n) override {
    while (n > 0) {
      ssize_t r = ::write(fd_.get(), data, n);
      if (r < 0 && errno == EINTR) continue;
      // A result of 0 counts as failure, since retrying it could loop forever.
      if (r <= 0) return false;
      data += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  bool finish(std::optional<std::uint64_t> mtime) override {
    // The time is set after the last write, because a later write would move it again. UTIME_OMIT
    // keeps the access time as it is, and a failure here does not fail the file.
    if (mtime) {
      timespec ts[2];
      ts[0].tv_nsec = UTIME_OMIT;
      ts[0].tv_sec = 0;
      ts[1] = to_timespec(*mtime);
      (void)::futimens(fd_.get(), ts);
    }
    // The descriptor is given up before closing, so the destructor cannot close the same number
    // again, even when close fails.
    return ::close(fd_.release()) == 0;
  }
  static timespec to_timespec(std::uint64_t filetime) {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in FILETIME units
    timespec t{};
    // Times before 1970 become 0 instead of wrapping around. One tick is 100 ns: a remainder v of
    // 10000005 gives 1 second and 500 ns.
    std::uint64_t v = filetime >= kUnixEpoch ? filetime - kUnixEpoch : 0;
    t.tv_sec = static_cast<time_t>(v / 10000000);
    t.tv_nsec = static_cast<long>(v % 10000000 * 100);
    return t;
  }

 private:
  Fd fd_;
};

}  // namespace

std::unique_ptr<InStream> open_input(const Path& path) {
  Fd fd(::open(to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return nullptr;
  struct stat st {};
  // A directory can be opened read-only too, and a pipe has neither a useful st_size nor
  // positional reads, so only regular files pass.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::make_unique<PosixInput>(fd.release(), static_cast<std::uint64_t>(st.st_size));
}

Path output_root(const Path& dir) {
  Path d = dir;
  while (d.size() > 1 && d.back() == u'/') d.pop_back();
  // An empty path means the current directory.
  if (d.empty()) d = u".";
  return d;
}

bool create_directories(const Path& dir) {
  std::string p = to_utf8(dir);
  // Starting at 1 skips the slash of an absolute path. "a/b" makes "a", then "a/b".
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  // EEXIST above may have come from a plain file, so the result is checked here. stat follows
  // links: a link to a directory is accepted, unlike in make_directory.
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Kind kind_of(const Path& path) {
  struct stat st {};
  // Any lstat failure reads as missing, such as a parent that may not be searched.
  if (::lstat(to_utf8(path).c_str(), &st) != 0) return Kind::missing;
  if (S_ISREG(st.st_mode)) return Kind::file;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return Kind::other;
}

bool make_directory(const Path& path) {
  std::string p = to_utf8(path);
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  struct stat st {};
  // errno is tested first because lstat may overwrite it.
  return errno == EEXIST && ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::unique_ptr<OutFile> create_file(const Path& path) {
  std::string p = to_utf8(path);
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return nullptr;
    // A link (or anything but a plain file) is replaced, never written through.
    if (!S_ISREG(st.st_mode) && ::unlink(p.c_str()) != 0) return nullptr;
    // The chmod result is ignored, as the open below fails if the file is still not writable.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) (void)::chmod(p.c_str(), st.st_mode | S_IWUSR);
  }
  // O_NOFOLLOW makes the open fail if a link has appeared at this name since the lstat.
  Fd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return nullptr;
  return std::make_unique<PosixOutFile>(fd.release());
}

bool remove_file(const Path& path) { return ::unlink(to_utf8(path).c_str()) == 0; }

std::uint32_t last_error() { return static_cast<std::uint32_t>(errno); }

void set_attributes(const Path& path, std::uint32_t attrib, bool is_dir) {
  constexpr std::uint32_t kUnixExtension = 0x8000;
  constexpr std::uint32_t kReadOnly = 0x1;
  std::string p = to_utf8(path);
  struct stat st {};
  // chmod follows links, so a link is left alone rather than changing its target.
  if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  mode_t mode = st.st_mode & 07777;
  // The Unix mode sits in the high half: 0x81ED8000 gives 0x81ED, of which 0777 keeps 0755.
  if (attrib & kUnixExtension) {
    // Permission bits only: set-id and sticky bits from an archive are not honoured.
    mode = static_cast<mode_t>(attrib >> 16 & 0777);
    if (is_dir) mode |= S_IRWXU;  // we must still be able to fill and time the directory
  } else if ((attrib & kReadOnly) && !is_dir) {
    // Takes the write bits from the mode the file already has, 0644 becoming 0444. Directories are
    // exempt, so files can still be created in them.
    mode &= static_cast<mode_t>(~0222);
  }
  (void)::chmod(p.c_str(), mode);
}

// Creating or removing an entry changes a directory's time, so this has to come after its contents
// are written.
void set_directory_time(const Path& path, std::uint64_t mtime) {
  timespec ts[2];
  ts[0].tv_nsec = UTIME_OMIT;
  ts[0].tv_sec = 0;
  ts[1] = PosixOutFile::to_timespec(mtime);
  (void)::utimensat(AT_FDCWD, to_utf8(path).c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

unsigned processor_count() {
  cpu_set_t set;
  // Counts the processors in the affinity mask. The call fails when the kernel's mask is larger
  // than cpu_set_t, and then the number of online processors serves.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

}  // namespace qvx::arc::os
