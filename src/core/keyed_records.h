// Keyed records: name, 0x01, value, name, "end", embedded anywhere in a byte buffer. data.ini,
// GUItext.ini, var_data.ini, QVXREG.db and uninst.ini carry named values this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace qvx {

// The bytes between the first start pattern and the next end pattern. With fixed_start k the
// rest begins at 0-based offset k and the start pattern plays no part; with fixed_length m the
// result is m - 1 bytes long (cut at the buffer's end) and the end pattern plays no part.
// Anything not found gives the empty result.
Bytes bytes_between(std::string_view buffer, std::string_view start, std::string_view end,
                    std::optional<std::size_t> fixed_start = std::nullopt,
                    std::optional<std::size_t> fixed_length = std::nullopt);

// The value of the record named name, or nothing when there is none. An empty value counts as
// missing.
std::optional<Bytes> find_record(std::string_view buffer, std::string_view name);

// The records of one buffer found in one pass, for many lookups: a registry file of 10,000
// entries looks up 50,000 records, and searching the whole buffer for each made it quadratic.
// find answers exactly as find_record on the same buffer. The buffer must outlive the index and
// stay unchanged.
class RecordIndex {
 public:
  explicit RecordIndex(std::string_view buffer);
  std::optional<Bytes> find(std::string_view name) const;

 private:
  // A name is looked up by its last bytes; a shorter name is searched for as find_record does
  // (such as "num", read once).
  static constexpr std::size_t kKeyLength = 4;
  struct Mark {
    std::uint32_t key;    // the kKeyLength bytes before the mark
    std::size_t offset;   // of the 0x01 or of the "end"
  };
  // Both ordered by key, then offset.
  std::vector<Mark> separators_;
  std::vector<Mark> ends_;
  std::string_view buffer_;
};

// The bytes stored for an empty value: a record never holds an empty value.
inline constexpr std::string_view kEmptyRecordValue{"\x01\x02\x03", 3};

struct RecordWrite {
  Bytes buffer;
  bool replaced = false;  // true: an existing record's value was replaced; false: appended
};

// Replaces the record's value or appends a new record. Replacing rewrites every occurrence of
// the old value's bytes anywhere in the buffer (the stored files rely on that behaviour).
RecordWrite replace_or_append_record(std::string_view buffer, std::string_view name,
                                     std::string_view value);

}  // namespace qvx
