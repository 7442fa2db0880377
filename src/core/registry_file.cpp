/*
 * Copies the text in one pass from front to back and puts the value in wherever the placeholder
 * matches. Flags for line start, key line and open quote follow the position and choose between
 * the escaped and the plain value; a line break resets them.
 */
#include "core/registry_file.h"

namespace qvx {
namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// value as the content of a quoted .reg string.
Text escaped(std::string_view value) {
  Text out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (is_gbk_lead(static_cast<unsigned char>(c)) && i + 1 < value.size()) {
      out += value.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Bytes substitute_in_registry_file(std::string_view file, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty() || file.starts_with(kUtf16Mark)) return Bytes(file);
  const Text in_string = escaped(value);
  Bytes out;
  out.reserve(file.size());
  bool line_start = true, key_line = false, quoted = false;
  std::size_t i = 0;
  while (i < file.size()) {
    if (file.substr(i).starts_with(placeholder)) {
      // The inserted value is not scanned: a quote in it cannot flip the quoted flag, and a
      // placeholder in it is not replaced again.
      out += quoted && !key_line ? std::string_view(in_string) : value;
      i += placeholder.size();
      line_start = false;
      continue;
    }
    const char c = file[i];
    if (c == '\r' || c == '\n') {
      line_start = true;
      key_line = quoted = false;
      out += c;
      ++i;
      continue;
    }
    if (line_start && c != ' ' && c != '\t') {
      key_line = c == '[';
      line_start = false;
    }
    // One character: a double-byte one, an escape inside a string (so an escaped quote does not
    // end it), or a single byte.
    std::size_t n = 1;
    if (is_gbk_lead(static_cast<unsigned char>(c)) && i + 1 < file.size()) {
      n = 2;
    } else if (quoted && c == '\\' && i + 1 < file.size() && file[i + 1] != '\r' && file[i + 1] != '\n') {
      // The backslash is copied together with the character it escapes, 3 bytes when that is a
      // double-byte one, so its trail byte is never examined alone.
      n = is_gbk_lead(static_cast<unsigned char>(file[i + 1])) && i + 2 < file.size() ? 3 : 2;
    } else if (c == '"' && !key_line) {
      quoted = !quoted;
    }
    out += file.substr(i, n);
    i += n;
  }
  return out;
}

}  // namespace qvx
