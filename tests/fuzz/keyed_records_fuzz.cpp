// Keyed records in two shapes of input.
//  - Any bytes: the search stays inside the buffer, a found value really sits between its
//    markers, the one-pass index finds what the search finds, and an appended record reads back
//    where nothing in the buffer can shadow it.
//  - A buffer built of well-formed records (names of two capital letters, values without
//    capitals or the letters of "end", filler between records): replace-or-append sets the
//    record's value, and every other record's value changes exactly by the replacement of the
//    old value's bytes that the stored files rely on.
//
// Input: options byte, then name, value, fixed start and length, and the buffer (any bytes), or
// the record list (structured: pairs of name and value texts).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/keyed_records.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

void any_bytes(const std::uint8_t* data, std::size_t size, std::uint8_t options) {
  const auto t = fuzz::split_input(data, size, 4);
  const std::string_view name = t[0], value = t[1], buffer = t[3];

  std::optional<std::size_t> fixed_start, fixed_length;
  if (options & 1) fixed_start = t[2].empty() ? 0 : static_cast<unsigned char>(t[2][0]);
  if (options & 2) fixed_length = t[2].size() < 2 ? 0 : static_cast<unsigned char>(t[2][1]);
  const Bytes between = bytes_between(buffer, name, value, fixed_start, fixed_length);
  FUZZ_CHECK(between.empty() || buffer.find(between) != std::string_view::npos);
  if (fixed_start && !between.empty()) FUZZ_CHECK(buffer.substr(*fixed_start, between.size()) == between);
  if (fixed_length && *fixed_length > 0) FUZZ_CHECK(between.size() <= *fixed_length - 1);

  const Bytes start = Bytes(name) + '\x01';
  const Bytes end = Bytes(name) + "end";
  const auto found = find_record(buffer, name);
  if (found) {
    FUZZ_CHECK(!found->empty());
    FUZZ_CHECK(buffer.find(start + *found + end) != std::string_view::npos);
  }
  // The index of many lookups answers as the search of the whole buffer, for any name.
  const RecordIndex index(buffer);
  FUZZ_CHECK(index.find(name) == found);
  FUZZ_CHECK(index.find(value) == find_record(buffer, value));

  const RecordWrite w = replace_or_append_record(buffer, name, value);
  if (w.replaced) return;
  const Bytes stored(value.empty() ? kEmptyRecordValue : value);
  FUZZ_CHECK(w.buffer == Bytes(buffer) + start + stored + end);
  // Nothing earlier can be taken for the start marker, and the end marker is the first one
  // behind the value: then the record reads back.
  if (name.find('\x01') == std::string_view::npos && buffer.find(start) == std::string_view::npos &&
      (stored + end).find(end) == stored.size()) {
    FUZZ_CHECK(find_record(w.buffer, name) == stored);
  }
}

// Bytes a value of the structured buffer may hold: no capital letter (names are capitals) and
// none of the bytes of "end" or of the stored empty value, so no marker can form across a value.
char value_byte(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || c == 'e' || c == 'n' || c == 'd' || c <= 3) return 'x';
  return static_cast<char>(c);
}

Bytes value_text(std::string_view s) {
  Bytes v;
  for (char c : s) v.push_back(value_byte(static_cast<unsigned char>(c)));
  return v;
}

Bytes name_text(std::string_view s) {
  // Two capitals: a small name space, so the fuzzer meets existing names often.
  const unsigned char a = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
  const unsigned char b = s.size() < 2 ? 0 : static_cast<unsigned char>(s[1]);
  return {static_cast<char>('A' + a % 4), static_cast<char>('A' + b % 4)};
}

void structured(const std::uint8_t* data, std::size_t size) {
  const auto t = fuzz::split_input(data, size, 64);
  // t[0], t[1]: the write; then (name, value, filler) triples for the buffer.
  const Bytes name = name_text(t[0]);
  const Bytes value = value_text(t[1]);
  Bytes buffer;
  std::map<Bytes, Bytes> first_value;  // what find_record must give for each name
  for (std::size_t i = 2; i + 2 < t.size(); i += 3) {
    if (t[i].empty() && t[i + 1].empty() && t[i + 2].empty()) continue;
    const Bytes n = name_text(t[i]);
    Bytes v = value_text(t[i + 1]);
    if (v.empty()) v = kEmptyRecordValue;
    buffer += value_text(t[i + 2]) + n + '\x01' + v + n + "end";
    first_value.emplace(n, v);
  }
  for (const auto& [n, v] : first_value) FUZZ_CHECK(find_record(buffer, n) == v);

  const RecordWrite w = replace_or_append_record(buffer, name, value);
  const auto old = first_value.find(name);
  FUZZ_CHECK(w.replaced == (old != first_value.end()));
  const Bytes stored = value.empty() ? Bytes(kEmptyRecordValue) : value;
  const Bytes old_value = w.replaced ? old->second : Bytes();
  for (const auto& [n, v] : first_value) {
    if (n == name) continue;
    FUZZ_CHECK(find_record(w.buffer, n) == (w.replaced ? replace_all(v, old_value, stored) : v));
  }
  FUZZ_CHECK(find_record(w.buffer, name) == stored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t options = fuzz::take_byte(data, size);
  if (options & 0x80) {
    structured(data, size);
  } else {
    any_bytes(data, size, options);
  }
  return 0;
}
