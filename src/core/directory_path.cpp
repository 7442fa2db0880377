/*
 * Walks the path from the drive downwards and asks the two callbacks about each longer prefix, so
 * each level below the first is attempted only once its parent was reported present or created.
 */
#include "core/directory_path.h"

namespace qvx {

bool create_directory_path(std::string_view path,
                           const std::function<bool(const Text&)>& directory_exists,
                           const std::function<bool(const Text&)>& create_directory) {
  // Split at every backslash, keeping every empty part (a trailing backslash included).
  std::vector<Text> parts = split_chars(path, '\\');
  if (!path.empty() && ends_with_char(path, '\\')) parts.emplace_back();
  if (parts.size() < 2) return false;
  if (parts[0].size() != 2 || parts[0][1] != ':') return false;
  Text built = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const Text& part = parts[i];
    if (part.empty() || part == "." || part == "..") return false;
    // For "C:\A\B" this gives "C:\A", then "C:\A\B"; the bare "C:" is neither probed nor created.
    built += "\\" + part;
    const bool last = i + 1 == parts.size();
    if (directory_exists(built)) {
      if (last) return true;
      continue;
    }
    if (!create_directory(built)) return false;
  }
  return true;
}

}  // namespace qvx
