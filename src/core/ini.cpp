/*
 * Reads and edits INI data through one line parser, so lookups and writes agree on what a section,
 * key and value are. The parser records byte offsets beside trimmed views into the caller's
 * buffer, which must therefore outlive the lines. Table copies the parsed names and values into
 * maps for reading, while set_value locates a line with find and splices new text at its offsets,
 * copying the surrounding bytes untouched.
 */
#include "core/ini.h"

#include <optional>

namespace qvx::ini {
namespace {

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

struct Line {
  std::size_t begin = 0;  // first byte of the line
  std::size_t end = 0;    // one past the last byte before the line break
  std::size_t next = 0;   // first byte of the next line
  std::string_view text;  // the line trimmed
  bool is_section = false;
  std::string_view name;  // section or key name, trimmed
  std::optional<std::string_view> value;  // key value, trimmed; none for a line without '='
};

std::vector<Line> parse(std::string_view file) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    Line l;
    l.begin = at;
    std::size_t e = at;
    while (e < file.size() && file[e] != '\n' && file[e] != '\r') ++e;
    l.end = e;
    std::size_t n = e;
    // CR LF, a lone CR and a lone LF each count as one break. In "a\r\nb" the first line has end 1
    // and next 3; in "\n\r" the CR starts another, empty line.
    if (n < file.size() && file[n] == '\r') ++n;
    if (n < file.size() && file[n] == '\n' && (n == e || file[n - 1] == '\r')) ++n;
    if (n == e && n < file.size()) ++n;
    l.next = n;
    l.text = trim(file.substr(l.begin, l.end - l.begin));
    if (!l.text.empty() && l.text.front() == '[') {
      // The last "]" closes the name, so "[a]b]" is named "a]b" and text behind the bracket is
      // ignored. A line with "[" but no "]" is treated as a key line.
      std::size_t close = rfind_char(l.text, ']');
      if (close != std::string_view::npos && close > 0) {
        l.is_section = true;
        l.name = trim(l.text.substr(1, close - 1));
      }
    }
    if (!l.is_section) {
      // The first "=" separates, so "a=b=c" is key "a" with value "b=c".
      std::size_t eq = l.text.find('=');
      if (eq == std::string_view::npos) {
        l.name = l.text;
      } else {
        l.name = trim(l.text.substr(0, eq));
        l.value = trim(l.text.substr(eq + 1));
      }
    }
    lines.push_back(l);
    at = n;
  }
  return lines;
}

struct Found {
  std::optional<std::size_t> section;  // index of the section's header line
  std::size_t section_last = 0;        // index of the last non-empty line of the section
  std::optional<std::size_t> key;      // index of the key's line
};

Found find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  section = trim(section);
  key = trim(key);
  Found f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].is_section || !iequals_ascii(lines[i].name, section)) continue;
    f.section = i;
    f.section_last = i;
    for (std::size_t j = i + 1; j < lines.size() && !lines[j].is_section; ++j) {
      // Blank lines do not move section_last, so a new key is put before the empty lines that
      // separate this section from the next.
      if (!lines[j].text.empty()) f.section_last = j;
      if (!f.key && !lines[j].text.empty() && iequals_ascii(lines[j].name, key)) f.key = j;
    }
    // Stops at the first section of that name even if the key is not in it; a later section with
    // the same name is not searched.
    return f;
  }
  return f;
}

// Cuts a value to what a buffer of n bytes holds with its NUL, never inside a character.
std::string_view cut(std::string_view s, std::size_t n) {
  if (n == 0) return {};
  // Strictly less, because one byte of the buffer is reserved for the NUL.
  if (s.size() < n) return s;
  std::size_t keep = 0;
  for (std::size_t start : gbk_char_starts(s)) {
    std::size_t len = is_gbk_lead(static_cast<unsigned char>(s[start])) && start + 1 < s.size() ? 2 : 1;
    // With n = 4, "ab" followed by a two-byte character would need bytes 0 to 3, but only 3 are
    // available, so the result is "ab".
    if (start + len > n - 1) break;
    keep = start + len;
  }
  return s.substr(0, keep);
}

Text lower_ascii(std::string_view s) {
  Text out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && is_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

Table::Table(std::string_view file) {
  std::unordered_map<Text, std::optional<Text>>* current = nullptr;
  for (const Line& l : parse(file)) {
    if (l.is_section) {
      // A repeated section name is never looked into: the first one answers.
      auto [at, fresh] = sections_.try_emplace(lower_ascii(l.name));
      // While current is null, key lines are skipped: those before the first section and those of
      // a repeated one.
      current = fresh ? &at->second : nullptr;
    } else if (current && !l.text.empty()) {
      auto value = l.value ? std::optional<Text>(Text(*l.value)) : std::nullopt;
      // try_emplace keeps the first line of a key. A line "k" without "=" is stored too, so a
      // later "k=1" does not replace it and get returns the empty text.
      current->try_emplace(lower_ascii(l.name), std::move(value));
    }
  }
}

Text Table::get(std::string_view section, std::string_view key, std::size_t buffer_size) const {
  const auto s = sections_.find(lower_ascii(trim(section)));
  if (s == sections_.end()) return {};
  const auto k = s->second.find(lower_ascii(trim(key)));
  if (k == s->second.end() || !k->second) return {};
  std::string_view v = *k->second;
  // Quotes go before the cut, so they take no room in the buffer, and blanks inside them survive.
  // The size test keeps a lone quote character as the value.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return Text(cut(v, buffer_size));
}

Text get_value(std::string_view file, std::string_view section, std::string_view key,
               std::size_t buffer_size) {
  // Parses the whole file on each call; for repeated lookups keep one Table.
  return Table(file).get(section, key, buffer_size);
}

std::vector<Text> section_names(std::string_view file, std::size_t buffer_size) {
  std::vector<Text> names;
  std::size_t used = 1;  // the final NUL
  for (const Line& l : parse(file)) {
    if (!l.is_section) continue;
    // With a buffer of 6, "ab" raises used from 1 to 4 and "c" just fits at 6. The first name that
    // does not fit ends the list, even if a shorter one follows.
    if (used + l.name.size() + 1 > buffer_size) break;
    used += l.name.size() + 1;
    names.emplace_back(l.name);
  }
  return names;
}

Bytes set_value(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value) {
  const auto lines = parse(file);
  const Found f = find(lines, section, key);
  const std::string_view k = trim(key);
  const std::string_view v = trim(value);
  Bytes out;
  out.reserve(file.size() + k.size() + v.size() + section.size() + 16);

  if (f.key) {
    const Line& l = lines[*f.key];
    out.append(file.substr(0, l.begin));
    // The key keeps the spelling it has in the file, not the caller's. Blanks before it are
    // dropped, and the old line break follows because copying resumes at l.end.
    out.append(l.name);
    out.push_back('=');
    out.append(v);
    out.append(file.substr(l.end));
    return out;
  }
  if (f.section) {
    const Line& last = lines[f.section_last];
    // The insertion comes before the last line's own break, which then ends the new line: adding
    // y=2 to "[a]\nx=1\n\n[b]" gives "[a]\nx=1\r\ny=2\n\n[b]".
    out.append(file.substr(0, last.end));
    out.append("\r\n");
    out.append(k);
    out.push_back('=');
    out.append(v);
    out.append(file.substr(last.end));
    return out;
  }
  out.append(file);
  // A last line without a break would otherwise run into the new section header.
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append("\r\n");
  out.push_back('[');
  out.append(trim(section));
  out.append("]\r\n");
  out.append(k);
  out.push_back('=');
  out.append(v);
  out.append("\r\n");
  return out;
}

}  // namespace qvx::ini
