#include "core/keyed_records.h"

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
  Bytes value = bytes_between(buffer, start, end);
  if (value.empty()) return std::nullopt;
  return value;
}

RecordWrite replace_or_append_record(std::string_view buffer, std::string_view name,
                                     std::string_view value) {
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
