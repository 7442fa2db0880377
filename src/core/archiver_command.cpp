/*
 * Covers both directions of talking to the archiver: building the text of an extract command, and
 * making sense of the sizes and the failure list that come back. The functions keep no state and
 * do not call one another. Malformed failure lines are passed over, so one bad line does not lose
 * the others.
 */
#include "core/archiver_command.h"

#include <limits>

namespace qvx {

Text extract_command_text(std::string_view archive, std::string_view output_dir,
                          std::string_view password, std::string_view include_list,
                          std::string_view exclude_list) {
  Text out_dir(output_dir);
  if (!ends_with_char(out_dir, '\\')) out_dir.push_back('\\');

  // With an exclude list, the include list is not looked at.
  const std::vector<Text> names = split(exclude_list.empty() ? include_list : exclude_list, ",");
  Text name_text;
  for (const Text& n : names) name_text += "\"" + n + "\" ";
  if (names.empty()) name_text = "*";

  Text exclusions;
  if (!exclude_list.empty()) {
    // For the list "a,b" the command ends in * -x!"a" and * -x!"b", after the password switch.
    for (const Text& n : split(exclude_list, ",")) exclusions += " * -x!\"" + n + "\" ";
  }

  Text cmd = "x ";
  cmd += " \"";
  cmd += archive;
  cmd += "\" -hide -y \"";
  cmd += out_dir;
  cmd += "\" ";
  cmd += name_text;
  cmd += " -p\"";
  cmd += password;
  cmd += "\"";
  cmd += exclusions;
  return cmd;
}

std::int32_t progress_percentage(std::uint32_t item_size, std::uint32_t written) {
  // The unknown size is tested before the division, as it would otherwise count as a real size of
  // almost 4 GiB.
  if (item_size == 0xFFFFFFFFu) return static_cast<std::int32_t>(written / 10);
  if (item_size == 0) return 100;
  // The two numbers come from the archive and need not agree: far more bytes written than the
  // item holds gives a quotient beyond what an int holds, whose conversion is undefined.
  const double percent = static_cast<double>(written) / static_cast<double>(item_size) * 100.0;
  if (percent >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  // The fraction is cut off: 1 byte of 3 gives 33. Values above 100 are possible when more was
  // written than the size says.
  return static_cast<std::int32_t>(percent);
}

std::vector<ArchiverFailure> parse_archiver_output(std::string_view out) {
  std::vector<ArchiverFailure> failures;
  bool first = true;
  while (!out.empty()) {
    const std::size_t end = out.find("\r\n");
    const std::string_view line = out.substr(0, end);
    // The last line may lack its CR LF; everything left is then consumed, which ends the loop.
    out.remove_prefix(end == std::string_view::npos ? out.size() : end + 2);
    if (first) {  // the result line
      first = false;
      continue;
    }
    // "XXXX N path"
    if (line.size() < 8 || line[4] != ' ') continue;
    int code = 0;
    bool ok = true;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = line[i];
      // Only capital hexadecimal digits are accepted.
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (v < 0) ok = false;
      code = code * 16 + (v < 0 ? 0 : v);
    }
    const std::size_t blank = line.find(' ', 5);
    // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum below.
    if (!ok || blank == std::string_view::npos || blank == 5 || blank - 5 > 10) continue;
    std::uint64_t error = 0;
    for (std::size_t i = 5; i < blank; ++i) {
      if (line[i] < '0' || line[i] > '9') ok = false;
      error = error * 10 + static_cast<std::uint64_t>(line[i] - '0');
    }
    // The path is the whole rest of the line, blanks included, and must not be empty.
    if (!ok || error > 0xFFFFFFFFu || blank + 1 >= line.size()) continue;
    failures.push_back({code, static_cast<std::uint32_t>(error), Text(line.substr(blank + 1))});
  }
  return failures;
}

}  // namespace qvx
