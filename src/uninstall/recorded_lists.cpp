/*
 * Turns the uninstall record into lists of paths and decides which listed files belong to the
 * directory being worked on. Paths are compared as normalised, case-folded text. The disk is
 * consulted only through the caller's exists function, and nothing is deleted here.
 */
#include "uninstall/recorded_lists.h"

#include <algorithm>

#include "core/config_limits.h"
#include "core/ini.h"
#include "core/keyed_records.h"
#include "uninstall/uninstall_record.h"

namespace qvx {

Text fold_path_case(std::string_view s) {
  Text out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    // A trail byte can have the value of an ASCII capital: in 0x81 0x41 the second byte must not
    // become 0x61.
    if (is_gbk_lead(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::vector<Text> recorded_file_list(const Bytes& record) {
  // A missing record is read as empty text, not as an error.
  return split(find_record(record, kFileListRecord).value_or(Bytes()), "\r\n");
}

std::vector<Text> recorded_registry_list(const Bytes& record) {
  return split(find_record(record, kRegistryListRecord).value_or(Bytes()), "\r\n");
}

std::vector<Text> recorded_shortcut_list(const Bytes& record) {
  const ini::Table table(record);
  const int count = capped_count(table.get(kUninstallSection, "快捷方式个数"));
  std::vector<Text> out;
  for (int i = 1; i <= count; ++i) {
    for (const Text& f : split(table.get(kUninstallSection, "快捷方式" + dec(i)), "，")) {
      if (!f.empty()) out.push_back(f);
    }
  }
  return out;
}

bool lies_inside(const Text& path, const Text& dir) {
  if (dir.empty()) return false;
  const Text p = fold_path_case(normalise_path(path)), d = fold_path_case(normalise_path(dir));
  // The backslash test keeps D:\App2\x out of D:\App, and the length test asks for a name after
  // it, so the directory is not inside itself.
  return p.size() > d.size() + 1 && p.compare(0, d.size(), d) == 0 && p[d.size()] == '\\';
}

std::vector<Text> files_of_installation(const std::vector<Text>& listed, const Text& dir, const Text& recorded_dir,
                                        const std::function<bool(const Text&)>& exists) {
  // Valid only for files inside recorded_dir: with D:\Old recorded and E:\New as dir,
  // D:\Old\bin\a.dll becomes E:\New\bin\a.dll.
  const auto moved_place = [&](const Text& f) {
    return dir + normalise_path(f).substr(normalise_path(recorded_dir).size());
  };
  const Text own_uninstaller = fold_path_case(dir + "\\uninst.exe");
  // One missing file is enough to make this false, and then no path is moved.
  const bool whole_layout = std::all_of(listed.begin(), listed.end(), [&](const Text& f) {
    if (lies_inside(f, dir) || !lies_inside(f, recorded_dir)) return true;
    const Text place = moved_place(f);
    return fold_path_case(place) == own_uninstaller || exists(place);
  });
  std::vector<Text> out;
  for (const Text& f : listed) {
    // Tested first, so a file already under dir keeps its path even when both directories are the
    // same.
    if (lies_inside(f, dir)) {
      out.push_back(f);
    } else if (whole_layout && lies_inside(f, recorded_dir)) {
      out.push_back(moved_place(f));
    }
  }
  return out;
}

}  // namespace qvx
