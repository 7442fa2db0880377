/*
 * Finds and writes named values by searching raw bytes, without parsing the buffer around them.
 * find_record builds the two patterns of a name and lets bytes_between cut out the value;
 * RecordIndex gets the same answer from sorted lists of possible pattern positions.
 * replace_or_append_record relies on find_record to decide between rewriting and appending.
 */
#include "core/keyed_records.h"

#include <algorithm>

namespace qvx {

Bytes bytes_between(std::string_view buffer, std::string_view start, std::string_view end,
                    std::optional<std::size_t> fixed_start, std::optional<std::size_t> fixed_length) {
  std::size_t from;
  if (fixed_start) {
    from = *fixed_start;
    if (from > buffer.size()) return {};
  } else {
    std::size_t hit = buffer.find(start);
    if (hit == std::string_view::npos) return {};
    from = hit + start.size();
  }
  std::string_view rest = buffer.substr(from);
  std::size_t length;
  if (fixed_length) {
    // Refused first, since subtracting 1 from an unsigned zero would wrap to a huge length.
    if (*fixed_length == 0) return {};
    length = *fixed_length - 1;
  } else {
    std::size_t hit = rest.find(end);
    if (hit == std::string_view::npos) return {};
    length = hit;
  }
  return Bytes(rest.substr(0, length));
}

std::optional<Bytes> find_record(std::string_view buffer, std::string_view name) {
  Bytes start(name);
  start.push_back('\x01');
  Bytes end(name);
  end.append("end");
  // Nothing is required in front of the name, so "ab" also matches the tail of "xab" followed by
  // 0x01.
  Bytes value = bytes_between(buffer, start, end);
  if (value.empty()) return std::nullopt;
  return value;
}

namespace {

// Packs the bytes with the first one highest, "ab12" giving 0x61623132. Four bytes fill the 32
// bits exactly, so equal keys mean equal bytes.
std::uint32_t key_of(std::string_view bytes) {
  std::uint32_t key = 0;
  for (char c : bytes) key = (key << 8) | static_cast<unsigned char>(c);
  return key;
}

}  // namespace

RecordIndex::RecordIndex(std::string_view buffer) : buffer_(buffer) {
  // Marks at smaller offsets have fewer than four bytes before them, so they can belong only to
  // names that find passes to find_record.
  for (std::size_t at = kKeyLength; at < buffer.size(); ++at) {
    const std::uint32_t key = key_of(buffer.substr(at - kKeyLength, kKeyLength));
    if (buffer[at] == '\x01') separators_.push_back({key, at});
    if (buffer.compare(at, 3, "end") == 0) ends_.push_back({key, at});
  }
  const auto by_key = [](const Mark& a, const Mark& b) { return a.key < b.key; };
  // Stable: the marks were made in offset order.
  std::stable_sort(separators_.begin(), separators_.end(), by_key);
  std::stable_sort(ends_.begin(), ends_.end(), by_key);
}

std::optional<Bytes> RecordIndex::find(std::string_view name) const {
  if (name.size() < kKeyLength) return find_record(buffer_, name);
  const Mark probe{key_of(name.substr(name.size() - kKeyLength)), 0};
  const auto by_key = [](const Mark& a, const Mark& b) { return a.key < b.key; };
  const auto named = [&](std::size_t mark) {
    // The key covers just the last four bytes of the name, so the full name is compared here; the
    // size test keeps the subtraction from wrapping.
    return mark >= name.size() && buffer_.compare(mark - name.size(), name.size(), name) == 0;
  };

  // The first name + 0x01, as a search from the start finds it.
  const auto [first_separator, separators_end] =
      std::equal_range(separators_.begin(), separators_.end(), probe, by_key);
  auto separator = first_separator;
  while (separator != separators_end && !named(separator->offset)) ++separator;
  if (separator == separators_end) return std::nullopt;
  const std::size_t from = separator->offset + 1;

  // The first name + "end" that begins at or behind the value's start.
  auto [end, ends_end] = std::equal_range(ends_.begin(), ends_.end(), probe, by_key);
  // A mark is the offset of "end", with the name in front of it. For "item1", 0x01, "X",
  // "item1end" from is 6, the search starts at 11 and finds 12, and the value length is 12 - 5 - 6
  // = 1. The binary search needs the offset order within a key.
  end = std::lower_bound(end, ends_end, from + name.size(),
                         [](const Mark& m, std::size_t offset) { return m.offset < offset; });
  while (end != ends_end && !named(end->offset)) ++end;
  if (end == ends_end || end->offset - name.size() == from) return std::nullopt;
  return Bytes(buffer_.substr(from, end->offset - name.size() - from));
}

RecordWrite replace_or_append_record(std::string_view buffer, std::string_view name,
                                     std::string_view value) {
  // Stored empty, the record would read as missing and the next write would append another one.
  if (value.empty()) value = kEmptyRecordValue;
  if (auto old = find_record(buffer, name)) {
    return {replace_all(buffer, *old, value), true};
  }
  Bytes out(buffer);
  out.append(name);
  out.push_back('\x01');
  out.append(value);
  out.append(name);
  out.append("end");
  return {std::move(out), false};
}

}  // namespace qvx
