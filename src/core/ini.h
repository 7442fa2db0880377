// INI files over GBK bytes with the Windows profile semantics, without the system's ANSI
// functions: those depend on the system code page and rewrite the whole file, while our files
// mix INI text with binary keyed records that must survive every write unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text.h"

namespace qvx::ini {

// The caller's buffer sizes the program has always used: a value is at most 10,239 bytes, and
// the section names fill at most 204,800 bytes (each name and its NUL, then a final NUL).
inline constexpr std::size_t kValueBufferSize = 10240;
inline constexpr std::size_t kSectionNamesBufferSize = 204800;

// The text without the blanks an INI reader ignores around names and values (space, tab, line
// breaks, vertical tab, form feed and the end-of-file mark 0x1A).
std::string_view trim(std::string_view s);

// A file parsed once for many lookups: a configuration reads hundreds of numbered keys, and
// parsing the whole file for each of them made a large one take minutes. get answers exactly as
// get_value on the same bytes.
class Table {
 public:
  Table() = default;
  explicit Table(std::string_view file);
  Text get(std::string_view section, std::string_view key, std::size_t buffer_size = kValueBufferSize) const;

 private:
  // The first section of each name, and in it the first line of each key name (both ASCII
  // lower-cased); a key line without "=" has no value.
  std::unordered_map<Text, std::unordered_map<Text, std::optional<Text>>> sections_;
};

// The value of key in the first section named section: names compare without regard to ASCII
// letter case and with blanks around them ignored; blanks around the value and one pair of
// enclosing quotes are removed. A missing file, section or key gives the empty text.
Text get_value(std::string_view file, std::string_view section, std::string_view key,
               std::size_t buffer_size = kValueBufferSize);

// The section names in file order, as many as the section-name buffer holds.
std::vector<Text> section_names(std::string_view file,
                                std::size_t buffer_size = kSectionNamesBufferSize);

// The file with key set to value in the first section named section. An existing key's line is
// replaced; a new key goes behind the last line of its section; a new section goes at the end.
// Every other byte of the file stays as it was.
Bytes set_value(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value);

}  // namespace qvx::ini
