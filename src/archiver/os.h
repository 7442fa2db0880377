// The little the engine needs from the operating system, behind one interface: os_win.cpp speaks
// the W functions with UTF-16 paths, os_posix.cpp speaks POSIX with UTF-8 paths. Paths are UTF-16
// everywhere in the engine; only these files convert them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archiver/in_stream.h"

namespace qvx::arc::os {

using Path = std::u16string;

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

// Opens a file for reading, shared with writers (the running setup program reads itself).
std::unique_ptr<InStream> open_input(const Path& path);

// The output directory as an absolute path without a trailing separator, in the form the other
// functions take (on Windows the \\?\ form, so long paths work). Empty when it cannot be formed.
Path output_root(const Path& dir);

// Creates the directory and every missing parent. True when it exists afterwards.
[[nodiscard]] bool create_directories(const Path& dir);

enum class Kind { missing, file, directory, other };
// What is at path, without following a link: a link or reparse point is `other`.
Kind kind_of(const Path& path);

// Creates one directory level. True when a real directory (not a link) is there afterwards.
[[nodiscard]] bool make_directory(const Path& path);

class OutFile {
 public:
  virtual ~OutFile() = default;
  [[nodiscard]] virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
  // Sets the modification time (FILETIME units) and closes; false when closing failed.
  [[nodiscard]] virtual bool finish(std::optional<std::uint64_t> mtime) = 0;
};

// Creates or truncates a regular file. An existing read-only file is made writable first; an
// existing link is removed, never followed. Null when the file cannot be created.
std::unique_ptr<OutFile> create_file(const Path& path);

[[nodiscard]] bool remove_file(const Path& path);

// The system's code for the last failure of a call above (GetLastError on Windows, errno
// elsewhere), read before any other call is made.
std::uint32_t last_error();

// Windows attribute bits of the archive (with 7-Zip's Unix mode in the high half when bit
// 0x8000 is set) and the modification time; errors are ignored, as the data is already written.
void set_attributes(const Path& path, std::uint32_t attrib, bool is_dir);
void set_directory_time(const Path& path, std::uint64_t mtime);

// The processors this process may run on (at least 1).
unsigned processor_count();

}  // namespace qvx::arc::os
