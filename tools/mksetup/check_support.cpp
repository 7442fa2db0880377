/*
 * Breaks configuration texts into INI lines and keyed records, and turns byte offsets into the
 * positions that findings name. without_records blanks the records byte for byte, so the offsets
 * that ini_lines then reports also hold in the untouched text, where position_of can turn them
 * into line and column. The views in an IniLine point into the text passed in, which must outlive
 * them. Apart from that, nearest ranks known names by edit distance, and did_you_mean words its
 * answer for a message.
 */
#include "check_support.h"

#include <algorithm>

#include "core/ini.h"
#include "core/text.h"

namespace qvx::mksetup::check {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The characters of a UTF-8 text, ASCII letters folded to lower case; a malformed byte counts
// as one character.
std::vector<std::string_view> folded_chars(std::string_view s, std::string& storage) {
  // The returned views point into storage, so the caller must keep it alive and unchanged for as
  // long as it uses them.
  storage.assign(s);
  for (char& c : storage) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < storage.size();) {
    std::size_t n = 1;
    while (i + n < storage.size() && is_continuation(static_cast<unsigned char>(storage[i + n]))) ++n;
    chars.push_back(std::string_view(storage).substr(i, n));
    i += n;
  }
  return chars;
}

// Levenshtein distance kept in a single row: after round i, row[j] is the cost of turning the
// first i characters of a into the first j of b. "Data" and "date" give 1, as the case of D is
// folded away and only the last letter differs.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::string sa, sb;
  const auto ca = folded_chars(a, sa);
  const auto cb = folded_chars(b, sb);
  std::vector<std::size_t> row(cb.size() + 1);
  for (std::size_t j = 0; j <= cb.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= ca.size(); ++i) {
    // Holds the previous round's row[j - 1], which the loop overwrites before the substitution
    // cost needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= cb.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ca[i - 1] == cb[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[cb.size()];
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

Position position_of(std::string_view text, std::size_t offset) {
  Position p;
  offset = std::min(offset, text.size());
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    // A line ends at CR, LF or CR LF, as the installer's reader splits lines.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = 1 + char_count(text.substr(line_start, offset - line_start));
  return p;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += !is_continuation(c);
  return n;
}

std::optional<std::string> nearest(std::string_view name, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  const std::size_t length = char_count(name);
  for (const std::string& k : known) {
    const std::size_t d = edit_distance(name, k);
    // A third of the shorter name may differ, but at least one character: 2 edits for 8
    // characters, 1 for a name of two.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(length, char_count(k)) / 3);
    // Distance 0 is a name that matches but for ASCII case, which is no misspelling. On a tie the
    // earlier known name stays.
    if (d > 0 && d <= allowed && (!best || d < best_distance)) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

std::string did_you_mean(std::string_view name, const std::vector<std::string>& known) {
  const auto n = nearest(name, known);
  return n ? "; did you mean " + *n + "?" : "";
}

std::vector<IniLine> ini_lines(std::string_view text) {
  std::vector<IniLine> lines;
  std::size_t at = 0;
  std::size_t number = 0;
  while (at < text.size()) {
    IniLine l;
    l.number = ++number;
    l.offset = at;
    std::size_t e = at;
    while (e < text.size() && text[e] != '\n' && text[e] != '\r') ++e;
    std::size_t next = e;
    if (next < text.size() && text[next] == '\r') ++next;
    // CR LF is one break, while LF CR is two, so line numbers agree with position_of.
    if (next < text.size() && text[next] == '\n' && (next == e || text[next - 1] == '\r')) ++next;
    if (next == e && next < text.size()) ++next;
    const std::string_view raw = text.substr(at, e - at);
    l.text = ini::trim(raw);
    const std::size_t text_offset = at + static_cast<std::size_t>(l.text.data() - raw.data());
    // The last "]" closes the section and what follows it is ignored. Without one, the line is
    // read as a key.
    if (!l.text.empty() && l.text.front() == '[') {
      const std::size_t close = l.text.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        l.is_section = true;
        l.name = ini::trim(l.text.substr(1, close - 1));
        l.name_offset = l.name.empty() ? text_offset + 1 : text_offset + static_cast<std::size_t>(l.name.data() - l.text.data());
      }
    }
    if (!l.is_section) {
      const std::size_t eq = l.text.find('=');
      // Without "=" the whole line becomes the name and value stays unset, which keeps it distinct
      // from "key=" with an empty value.
      l.name = ini::trim(l.text.substr(0, eq));
      l.name_offset = text_offset;
      if (eq != std::string_view::npos) {
        std::string_view v = ini::trim(l.text.substr(eq + 1));
        l.value_offset = v.empty() ? text_offset + eq + 1 : text_offset + static_cast<std::size_t>(v.data() - l.text.data());
        // The size test keeps a lone quote from serving as both ends. For k="a b" the value is a b
        // and its offset moves from 2 to 3.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
          v = v.substr(1, v.size() - 2);
          ++l.value_offset;
        }
        l.value = v;
      }
    }
    lines.push_back(l);
    at = next;
  }
  return lines;
}

std::string without_records(std::string_view text, std::vector<RecordSpan>& records) {
  std::string out(text);
  std::size_t from = 0;
  for (;;) {
    const std::size_t mark = out.find('\x01', from);
    if (mark == std::string::npos) break;
    // The record's name runs from the start of its line to the mark.
    std::size_t start = mark;
    while (start > 0 && out[start - 1] != '\n' && out[start - 1] != '\r') --start;
    while (start < mark && is_blank(out[start])) ++start;
    const std::string name = out.substr(start, mark - start);
    const std::size_t end_mark = name.empty() ? std::string::npos : out.find(name + "end", mark + 1);
    // The 3 is the length of "end". A record with no end mark, or with an empty name, blanks the
    // rest of the text.
    const std::size_t end = end_mark == std::string::npos ? out.size() : end_mark + name.size() + 3;
    records.push_back({name, start});
    for (std::size_t i = start; i < end; ++i) {
      // Each byte becomes one space, so byte offsets hold, but a multi-byte character turns into
      // several. Columns therefore have to be counted in the original text.
      if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
    }
    from = end;
  }
  return out;
}

std::vector<RecordSpan> record_names(std::string_view text) {
  std::vector<RecordSpan> records;
  std::size_t at = 0;
  for (;;) {
    const std::size_t mark = text.find('\x01', at);
    if (mark == std::string_view::npos) break;
    // Here a name starts right after the previous record, not at the start of its line, and line
    // breaks before it are skipped too. A record without an end mark is still listed, but ends the
    // scan.
    std::size_t start = at;
    while (start < mark && is_blank(text[start])) ++start;
    const std::string name(text.substr(start, mark - start));
    records.push_back({name, start});
    const std::size_t end = name.empty() ? std::string_view::npos : text.find(name + "end", mark + 1);
    if (end == std::string_view::npos) break;
    at = end + name.size() + 3;
  }
  return records;
}

}  // namespace qvx::mksetup::check
