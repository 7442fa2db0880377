/*
 * Turns an entry name into a list of directory and file names that can be joined below an output
 * directory. The name is split at both kinds of slash, parts that would stay in place or climb up
 * are dropped, and each remaining part is cleaned on its own. A name such as "../.." leaves an
 * empty list, which the caller has to expect.
 */
#include "archiver/safe_path.h"

namespace qvx::arc {
namespace {

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }

char16_t upper_ascii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool is_reserved_device(std::u16string_view part) {
  // The base name before the first dot, trailing blanks ignored, decides: "con.txt" is CON too.
  std::size_t dot = part.find(u'.');
  // Without a dot, find gives npos and substr then takes the whole part.
  std::u16string_view base = part.substr(0, dot);
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::u16string up;
  for (char16_t c : base) up += upper_ascii(c);
  static constexpr std::u16string_view kPlain[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (auto r : kPlain)
    if (up == r) return true;
  if (up.size() == 4 && (up.starts_with(u"COM") || up.starts_with(u"LPT"))) {
    char16_t d = up[3];
    return (d >= u'1' && d <= u'9') || d == 0xB9 || d == 0xB2 || d == 0xB3;  // also superscript 1-3
  }
  return false;
}

std::u16string clean_part(std::u16string_view part) {
  std::u16string s;
  for (char16_t c : part) {
    bool bad = c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
    s += bad ? u'_' : c;
  }
  // Trailing dots and blanks are replaced, not removed, so "a" and "a." stay apart as "a" and
  // "a_".
  for (std::size_t i = s.size(); i > 0 && (s[i - 1] == u'.' || s[i - 1] == u' '); --i) s[i - 1] = u'_';
  // Tested after the replacements, on the name as it will be used: "con.txt" becomes "_con.txt",
  // while "con." is already "con_" and passes.
  if (is_reserved_device(s)) s.insert(s.begin(), u'_');
  return s;
}

}  // namespace

std::vector<std::u16string> safe_path_parts(std::u16string_view name) {
  // Device namespace (\\?\, \\.\) and drive prefixes name places outside any directory: drop them.
  if (name.size() >= 4 && is_sep(name[0]) && is_sep(name[1]) && (name[2] == u'?' || name[2] == u'.') && is_sep(name[3]))
    name.remove_prefix(4);
  std::vector<std::u16string> out;
  std::size_t start = 0;
  bool first = true;
  // The end of the name counts as a separator, so the last part is handled too.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !is_sep(name[i])) continue;
    std::u16string_view part = name.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == u"." || part == u"..") continue;
    bool drive = part.size() == 2 && part[1] == u':' && ((part[0] | 0x20) >= u'a' && (part[0] | 0x20) <= u'z');
    // Only the first part that remains can be a drive: "C:/a/D:/b" gives "a", "D_", "b".
    if (first && drive) {
      first = false;
      continue;
    }
    first = false;
    out.push_back(clean_part(part));
  }
  return out;
}

}  // namespace qvx::arc
