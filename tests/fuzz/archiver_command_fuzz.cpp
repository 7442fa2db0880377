// The archiver's command text from both ends.
//  - Our builder against the archiver's own parser: the archive, the output folder, the password
//    and the name lists the installer puts into a command come out of the parser as they went in
//    (for texts that are valid GBK and hold no double quote, which the text cannot escape).
//  - The parser on any UTF-16 command text: no fault, and an accepted command names an archive.
//  - The progress percentage for any pair of sizes.
//
// Input: mode byte, then archive, output folder, password, include and exclude lists (mode even),
// or the command text as UTF-16LE (mode odd), or two 32-bit sizes (mode & 2).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "archiver/command.h"
#include "core/archiver_command.h"
#include "fuzz_support.h"
#include "platform/text_convert.h"

using namespace qvx;

namespace {

bool valid_gbk(std::string_view s) { return utf16_to_gbk(gbk_to_utf16(s)) == s; }

std::vector<std::u16string> utf16_list(const std::vector<Text>& names) {
  std::vector<std::u16string> out;
  for (const Text& n : names) out.push_back(gbk_to_utf16(n));
  return out;
}

void builder_against_parser(const std::uint8_t* data, std::size_t size) {
  const auto t = fuzz::split_input(data, size, 5);
  const std::string_view archive = t[0], out_dir = t[1], password = t[2], include = t[3], exclude = t[4];
  const Text cmd = extract_command_text(archive, out_dir, password, include, exclude);

  for (std::string_view s : t) {
    if (!valid_gbk(s) || s.find('"') != std::string_view::npos) return;
  }
  // An empty quoted argument is skipped by the parser, so an empty archive name cannot arrive.
  if (archive.empty()) return;

  arc::Command c;
  FUZZ_CHECK(arc::parse_command(gbk_to_utf16(cmd), c) == arc::Code::ok);
  FUZZ_CHECK(!c.flat);
  FUZZ_CHECK(c.archive == gbk_to_utf16(archive));
  Text dir(out_dir);
  if (!ends_with_char(dir, '\\')) dir.push_back('\\');
  FUZZ_CHECK(c.output_dir == gbk_to_utf16(dir));
  FUZZ_CHECK(c.password == gbk_to_utf16(password));

  // Empty names in a list become empty arguments, which the parser skips.
  const std::vector<Text> listed = split(exclude.empty() ? include : exclude, ",");
  std::vector<Text> includes;
  for (const Text& n : listed) {
    if (!n.empty()) includes.push_back(n);
  }
  std::vector<Text> excludes;
  if (exclude.empty()) {
    if (listed.empty()) includes.push_back("*");
  } else {
    // The exclusions are written as "* -x!name" pairs behind the listed names.
    excludes = listed;
    for (std::size_t i = 0; i < listed.size(); ++i) includes.push_back("*");
  }
  FUZZ_CHECK(c.includes == utf16_list(includes));
  FUZZ_CHECK(c.excludes == utf16_list(excludes));
}

void any_command(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  for (const auto& a : arc::split_arguments(text)) FUZZ_CHECK(a.find(u'"') == std::u16string::npos);
  arc::Command c;
  if (arc::parse_command(text, c) == arc::Code::ok) FUZZ_CHECK(!c.archive.empty());
}

void percentage(const std::uint8_t* data, std::size_t size) {
  std::uint32_t v[2] = {0, 0};
  std::memcpy(v, data, std::min(size, sizeof v));
  const std::int32_t p = progress_percentage(v[0], v[1]);
  if (v[0] == 0) FUZZ_CHECK(p == 100);
  if (v[0] != 0xFFFFFFFFu && v[1] <= v[0]) FUZZ_CHECK(p >= 0 && p <= 100);
  FUZZ_CHECK(p >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mode = fuzz::take_byte(data, size);
  if (mode & 2) {
    percentage(data, size);
  } else if (mode & 1) {
    any_command(data, size);
  } else {
    builder_against_parser(data, size);
  }
  return 0;
}
