// libFuzzer over the uninstall record (uninst.ini) as the uninstall procedure reads it: the keyed
// file and registry lists, the shortcut count and lists, the moved-installation rule, and the
// path checks every deletion passes. Any program that can write the install folder can change
// this file and the uninstaller runs as administrator, so the property is the uninstaller's
// promise: every file it would delete lies inside the install folder, and every shortcut it would
// delete is a ".lnk" file inside a shortcut folder, both as the system resolves the path ("/" as
// "\", "." and ".." taken away, trailing dots and blanks of a part dropped, letter case of ASCII
// letters ignored). The resolution below is the target's own, so it checks the procedure's rules
// rather than repeating them. Natively the canonical form is the lexical one: the system's part
// of it (full path, long names) runs only on Windows.
//
// Input: a mode byte (bit 0: every file the moved-installation rule looks for exists), the
// install folder the uninstaller works on, the recorded install folder, then uninst.ini.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/contained_path.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "uninstall/recorded_lists.h"

using namespace qvx;

namespace {

using Parts = std::vector<Text>;

// The parts of a drive path as the system resolves it, or nothing for a path that is not a plain
// drive path (relative, device namespace, stream, ".." above the root).
std::optional<Parts> resolve(std::string_view path) {
  if (path.size() < 3 || !((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/')) {
    return std::nullopt;
  }
  Parts parts{Text(1, static_cast<char>(path[0] | 0x20)) + ":"};
  Text part;
  // "" and "." name the folder itself and ".." the one above; trailing dots and blanks of any
  // other part are dropped. A part of dots and blanks alone is refused: what it names is unclear.
  const auto end_part = [&]() -> bool {
    if (part == "..") {
      if (parts.size() == 1) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      if (part.find_first_not_of(". ") == Text::npos) return false;
      // No trail byte of a double-byte character is a dot or a blank.
      while (part.back() == '.' || part.back() == ' ') part.pop_back();
      parts.push_back(part);
    }
    part.clear();
    return true;
  };
  for (std::size_t i = 3; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (is_gbk_lead(c)) {
      // Two bytes that make no character leave the system's reading of the name undocumented.
      if (i + 1 == path.size() || !is_gbk_trail(static_cast<unsigned char>(path[i + 1]))) return std::nullopt;
      part += path.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      if (!end_part()) return std::nullopt;
    } else if (c == ':' || c < 0x20) {
      return std::nullopt;
    } else {
      part += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    }
  }
  if (!end_part()) return std::nullopt;
  return parts;
}

bool resolves_inside(std::string_view path, const Parts& root) {
  const auto p = resolve(path);
  return p && p->size() > root.size() && std::equal(root.begin(), root.end(), p->begin());
}

bool resolves_to_link(std::string_view path) {
  const auto p = resolve(path);
  return p && p->size() > 1 && p->back().size() > 4 && p->back().ends_with(".lnk");
}

// The folders an installation writes its shortcuts to (desktops, start menus, quick launch).
const std::vector<Text>& shortcut_folders() {
  static const std::vector<Text> folders = [] {
    std::vector<Text> out;
    for (const char* f : {"C:\\users\\Public\\Desktop", "C:\\users\\u\\Desktop",
                          "C:\\ProgramData\\Microsoft\\Windows\\Start Menu",
                          "C:\\users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
                          "C:\\users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch"}) {
      out.push_back(canonical_drive_path(f));
    }
    return out;
  }();
  return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool all_exist = (fuzz::take_byte(data, size) & 1) != 0;
  const auto t = fuzz::split_input(data, size, 3);
  const Text dir(t[0]);
  const Text recorded_dir(t[1]);
  const Bytes record(t[2]);

  // The lists are read whatever the install folder is.
  (void)recorded_registry_list(record);
  const std::vector<Text> shortcuts = recorded_shortcut_list(record);
  const std::vector<Text> files = files_of_installation(recorded_file_list(record), dir, recorded_dir,
                                                        [&](const Text&) { return all_exist; });

  // The uninstaller refuses an install folder with no canonical form and a drive root.
  const Text root = canonical_drive_path(dir);
  if (root.size() <= 3) return 0;
  const auto root_parts = resolve(root);
  FUZZ_CHECK(root_parts.has_value());

  for (const Text& f : files) {
    const Text c = canonical_drive_path(f);
    if (!c.empty() && is_inside(c, root)) FUZZ_CHECK(resolves_inside(f, *root_parts));
  }
  std::vector<Text> roots = shortcut_folders();
  roots.push_back(root);
  for (const Text& f : shortcuts) {
    const Text c = canonical_drive_path(f);
    if (c.empty() || !is_link_file_name(c)) continue;
    for (const Text& r : roots) {
      if (is_inside(c, r)) FUZZ_CHECK(resolves_to_link(f) && resolves_inside(f, *resolve(r)));
    }
  }
  return 0;
}
