// Output without leftovers: everything the builder writes goes first into a private folder
// beside the output and is renamed into place only when complete, so an error or an interrupt
// never leaves a partial setup executable (or an old one half overwritten) behind.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace qvx::mksetup {

class WorkFolder {
 public:
  // A fresh folder in the folder of `output` (the same file system, so renames are atomic).
  static Result<WorkFolder> beside(const std::string& output);
  WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  WorkFolder& operator=(WorkFolder&&) = delete;
  ~WorkFolder();  // removes the folder with whatever is still in it

  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  explicit WorkFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// SIGINT, SIGTERM and SIGHUP set a flag instead of ending the process, so the builder can stop
// its work and clean up; interrupted() reads the flag.
void install_interrupt_handlers();
bool interrupted();

// Moves a finished file into place, replacing what was there.
[[nodiscard]] Result<> move_into_place(const std::string& from, const std::string& to);

// Writes a whole file by way of a temporary file beside it.
[[nodiscard]] Result<> write_file_atomically(const std::string& path, std::string_view bytes);

// The whole content of a file, or an error that names it.
Result<std::string> read_file(const std::string& path);

}  // namespace qvx::mksetup
