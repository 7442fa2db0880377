// Files by GBK path. Every path is converted to UTF-16 with code page 936 before Windows sees it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/byte_file.h"
#include "core/text.h"
#include "platform/unique_resource.h"

namespace qvx {

// An open file with the access and share codes the package file access has always used:
// access 0 = read and write data rights, 1 = read, 2 = write, 3 = read and write;
// share 0 = none, 1 = read, 2 = write, 3 = both.
class Win32File final : public ByteFile {
 public:
  Win32File(std::string_view path, int access, int share);
  explicit Win32File(unique_file handle) : h_(std::move(handle)) {}
  bool is_open() const { return static_cast<bool>(h_); }
  std::uint64_t size() override;
  bool seek(std::uint64_t offset) override;
  std::size_t read(char* into, std::size_t n) override;
  bool write(std::string_view bytes) override;
  HANDLE handle() const { return h_.get(); }

 private:
  unique_file h_;
};

// Opens a file for a block search (read, shared). A file that cannot be opened or reads as empty
// is tried again every 100 ms for about ten seconds (a package still being written by a download
// or a scanner); after that the result is null and the search finds nothing.
std::unique_ptr<Win32File> open_for_search(std::string_view path);

Bytes read_file(std::string_view path);  // the whole file; empty when missing or unreadable
[[nodiscard]] bool write_file(std::string_view path, std::string_view bytes);  // replaces the file
bool file_exists(std::string_view path);       // an existing file, not a directory
bool directory_exists(std::string_view path);
[[nodiscard]] bool create_directory(std::string_view path);  // one level; true if it exists already
bool delete_file(std::string_view path);

// True when the directory directly holds an entry that is not a directory.
bool directory_has_files(std::string_view dir);

// Deletes a directory with everything in it; files in use stay. Refuses the empty path, a drive
// root and a relative path, and never follows a directory link out of the tree.
bool remove_tree(std::string_view path);

// The temporary directory, ending with a backslash, and the running program's full path. A
// folder whose name GBK cannot hold is given by its short (ASCII) name; a temporary folder with
// no such name is replaced by the Windows folder's Temp.
Text temp_dir();
Text exe_path();
Text exe_dir();       // its directory, without a trailing backslash
Text exe_name();      // its file name

// Repairs the 7z signature of the file at path: unless the signature stands at offset 0 or 1,
// "7z" is written at the given offset.
void repair_archive_signature(std::string_view path, std::uint64_t offset);
// The same on a file this process holds open for reading and writing.
void repair_archive_signature(ByteFile& file, std::uint64_t offset);

// Appends a mode tag block (0x00, markers, tag) to the file.
[[nodiscard]] bool append_mode_tag(std::string_view path, std::string_view tag);

}  // namespace qvx
