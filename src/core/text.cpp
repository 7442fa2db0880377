/*
 * Splits, searches, replaces and converts strings held as GBK bytes. The character-aware functions
 * walk from the front and step over a lead byte together with the byte after it, because a byte
 * such as 0x5C taken alone may be a backslash or half of a character. The plain searches compare
 * raw bytes and take no notice of character boundaries. Nothing is shared between calls, and
 * results are new strings or offsets into the input.
 */
#include "core/text.h"

#include <cstdio>

namespace qvx {

std::vector<Text> split(std::string_view s, std::string_view sep) {
  std::vector<Text> out;
  if (s.empty()) return out;
  if (sep.empty()) {
    out.emplace_back(s);
    return out;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t hit = s.find(sep, start);
    if (hit == std::string_view::npos) {
      // Text "a,b," ends with start equal to the size, so no third piece is added, while ",a"
      // gives an empty piece and then "a".
      if (start < s.size()) out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, hit - start));
    start = hit + sep.size();
  }
}

Text replace_all(std::string_view s, std::string_view from, std::string_view to) {
  // An empty pattern would be found at start each time without advancing it, so the loop would
  // never end.
  if (from.empty()) return Text(s);
  Text out;
  out.reserve(s.size());
  std::size_t start = 0;
  for (;;) {
    std::size_t hit = s.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(start, hit - start));
    out.append(to);
    // Continues behind the match in the source, so inserted text is not searched again: "aaa" with
    // "aa" replaced by "b" gives "ba".
    start = hit + from.size();
  }
  out.append(s.substr(start));
  return out;
}

Text remove_all(std::string_view s, std::string_view what) { return replace_all(s, what, {}); }

bool contains(std::string_view s, std::string_view what) {
  return s.find(what) != std::string_view::npos;
}

std::vector<std::size_t> gbk_char_starts(std::string_view s) {
  std::vector<std::size_t> starts;
  starts.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    starts.push_back(i);
    // A lead byte at the very end has no partner and counts as one character.
    i += (is_gbk_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
  }
  return starts;
}

std::vector<Text> split_chars(std::string_view s, char sep) {
  std::vector<Text> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_gbk_lead(c) && i + 1 < s.size()) {
      i += 2;
      continue;
    }
    if (s[i] == sep) {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  if (start < s.size()) out.emplace_back(s.substr(start));
  return out;
}

// Scans forward and keeps the latest hit, since a backward scan could not tell a trail byte from a
// character of its own.
std::size_t rfind_char(std::string_view s, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (is_gbk_lead(b) && i + 1 < s.size()) {
      i += 2;
      continue;
    }
    if (s[i] == c) found = i;
    ++i;
  }
  return found;
}

bool ends_with_char(std::string_view s, char c) {
  if (s.empty()) return false;
  std::size_t last = 0;
  for (std::size_t i = 0; i < s.size();) {
    last = i;
    i += (is_gbk_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
  }
  // For the bytes 0x81 0x5C the last character starts at 0, not at 1, so the pair does not count
  // as ending in a backslash.
  return last == s.size() - 1 && s[last] == c;
}

Text normalise_path(std::string_view s) {
  Text out(s);
  if (out.empty()) return out;
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  if (ends_with_char(out, '\\')) out.pop_back();
  return out;
}

std::int32_t leading_int(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives 1.
  std::uint32_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10u + static_cast<std::uint32_t>(s[i] - '0');
  }
  if (negative) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

namespace {
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// An empty what matches at from itself, as long as from is not beyond the end of s.
std::size_t ifind_ascii(std::string_view s, std::string_view what, std::size_t from) {
  if (what.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = from; i + what.size() <= s.size(); ++i) {
    if (iequals_ascii(s.substr(i, what.size()), what)) return i;
  }
  return std::string_view::npos;
}

Text hex_lower(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  Text out;
  out.reserve(bytes.size() * 2);
  // Unsigned bytes keep the table index within 0 to 15 for values above 0x7F.
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

Text dec(std::int64_t v) { return std::to_string(v); }

}  // namespace qvx
