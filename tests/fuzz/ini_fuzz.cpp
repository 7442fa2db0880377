// The INI engine over any file bytes. Reads must stay inside the file and the caller's buffer. A
// write changes the bytes of one line at most (a new line or section only adds bytes), leaves
// every other key's value and the section list as they were, and the value written reads back.
//
// Input: options byte, then section, key, value, a second section and key, and the file.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/ini.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

using ini::trim;

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A text whose last byte is a lead byte with nothing behind it: "[" + name + "]" would read the
// closing bracket as its trail byte.
bool ends_with_lone_lead(std::string_view s) {
  const auto starts = gbk_char_starts(s);
  return !starts.empty() && starts.back() == s.size() - 1 && is_gbk_lead(static_cast<unsigned char>(s.back()));
}

// What a reader gets back for a written value: blanks trimmed, one pair of enclosing quotes
// removed.
std::string_view as_read(std::string_view v) {
  v = trim(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

void check_reads(std::string_view file, std::string_view section, std::string_view key,
                 std::uint8_t options) {
  // Small buffers exercise the cuts; the program's own sizes are the common case.
  const std::size_t value_buffer = options & 1 ? options >> 2 : ini::kValueBufferSize;
  const Text v = ini::get_value(file, section, key, value_buffer);
  FUZZ_CHECK(v.size() + 1 <= (value_buffer == 0 ? 1 : value_buffer));
  FUZZ_CHECK(v.empty() || file.find(v) != std::string_view::npos);

  const std::size_t names_buffer = options & 2 ? options >> 2 : ini::kSectionNamesBufferSize;
  std::size_t used = 1;
  for (const Text& name : ini::section_names(file, names_buffer)) {
    FUZZ_CHECK(!has_line_break(name));
    used += name.size() + 1;
  }
  FUZZ_CHECK(names_buffer == 0 || used <= names_buffer || used == 1);
}

void check_write(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view value, std::string_view section2, std::string_view key2) {
  const Bytes out = ini::set_value(file, section, key, value);

  // Bytes that differ between the file and the result: what lies between the longest common
  // prefix and the longest common suffix. A write may remove bytes of one line only.
  std::size_t prefix = 0;
  while (prefix < file.size() && prefix < out.size() && file[prefix] == out[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < file.size() - prefix && suffix < out.size() - prefix &&
         file[file.size() - 1 - suffix] == out[out.size() - 1 - suffix]) {
    ++suffix;
  }
  FUZZ_CHECK(!has_line_break(file.substr(prefix, file.size() - prefix - suffix)));

  // Names the engine can write so that a reader finds them again: a key without '=' that does not
  // look like a section header, a section name whose closing bracket stays a bracket, nothing
  // spread over two lines.
  const std::string_view k = trim(key);
  const std::string_view s = trim(section);
  const std::vector<Text> before = ini::section_names(file, kUnbounded);
  bool section_exists = false;
  for (const Text& n : before) section_exists = section_exists || iequals_ascii(n, s);
  const bool readable = !k.empty() && k.front() != '[' && k.find('=') == std::string_view::npos &&
                        !has_line_break(key) && !has_line_break(value) && !has_line_break(section) &&
                        (section_exists || !ends_with_lone_lead(s));
  if (!readable) return;

  FUZZ_CHECK(ini::get_value(out, section, key, kUnbounded) == as_read(value));

  std::vector<Text> want = before;
  if (!section_exists) want.emplace_back(s);
  FUZZ_CHECK(ini::section_names(out, kUnbounded) == want);

  if (!(iequals_ascii(trim(section2), s) && iequals_ascii(trim(key2), k))) {
    FUZZ_CHECK(ini::get_value(out, section2, key2, kUnbounded) ==
               ini::get_value(file, section2, key2, kUnbounded));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t options = fuzz::take_byte(data, size);
  const auto t = fuzz::split_input(data, size, 6);
  check_reads(t[5], t[0], t[1], options);
  check_reads(t[5], t[3], t[4], options);
  check_write(t[5], t[0], t[1], t[2], t[3], t[4]);
  return 0;
}
