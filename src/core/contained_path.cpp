#include "core/contained_path.h"

#include <vector>

namespace qvx {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits at "\" and "/" by characters: the trail byte of a double-byte character is never a
// separator.
std::vector<Text> parts_of(std::string_view s) {
  std::vector<Text> parts(1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_gbk_lead(c) && i + 1 < s.size()) {
      parts.back().append(s.substr(i, 2));
      ++i;
    } else if (is_separator(s[i])) {
      parts.emplace_back();
    } else {
      parts.back().push_back(s[i]);
    }
  }
  return parts;
}

// A character the system refuses in a file name or reads as something else (a stream, a
// wildcard), looked at only where a character starts, or half a character at the end.
bool has_forbidden_character(std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(part[i]);
    if (is_gbk_lead(c)) {
      // A lead byte without a trail byte behind it is no character: at the end it would take the
      // separator of every path built on it as its trail byte, and before a dot or a blank the
      // system's conversion decides, undocumented, whether those still end the name.
      if (i + 1 == part.size() || !is_gbk_trail(static_cast<unsigned char>(part[i + 1]))) return true;
      ++i;
      continue;
    }
    if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return true;
  }
  return false;
}

// The system maps these names to devices in any folder, whatever the extension.
bool names_device(std::string_view part) {
  const std::size_t dot = part.find('.');
  std::string_view base = part.substr(0, dot);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (iequals_ascii(base, device)) return true;
  }
  if (base.size() == 4 && (iequals_ascii(base.substr(0, 3), "COM") || iequals_ascii(base.substr(0, 3), "LPT"))) {
    return base[3] >= '1' && base[3] <= '9';
  }
  return false;
}

// Trailing dots and blanks go, as the system drops them; a part of only dots and blanks that is
// not "." or ".." is refused by the caller (it comes out empty).
Text trimmed(const Text& part) {
  if (part == "." || part == "..") return part;
  std::size_t end = part.size();
  while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' ')) {
    // A trail byte is never a dot or a blank (trail bytes start at 0x40, and a lead byte before
    // anything else was refused), so this stays on character boundaries.
    --end;
  }
  return part.substr(0, end);
}

// Equal with ASCII letters in either case; the bytes of a double-byte character compare
// exactly, so two characters whose trail bytes differ only as "A" and "a" stay different.
bool equal_folding_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (is_gbk_lead(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

Text canonical_drive_path(std::string_view path) {
  if (path.size() < 3 || !is_ascii_letter(path[0]) || path[1] != ':' || !is_separator(path[2])) return {};
  std::vector<Text> out;
  const std::vector<Text> parts = parts_of(path.substr(3));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Text& raw = parts[i];
    if (raw.empty()) continue;
    if (has_forbidden_character(raw)) return {};
    const Text part = trimmed(raw);
    if (part == ".") continue;
    if (part == "..") {
      if (out.empty()) return {};
      out.pop_back();
      continue;
    }
    if (part.empty() || names_device(part)) return {};
    out.push_back(part);
  }
  Text result;
  result.push_back(static_cast<char>(path[0] >= 'a' ? path[0] - 'a' + 'A' : path[0]));
  result += ":\\";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result.push_back('\\');
    result += out[i];
  }
  return result;
}

bool is_inside(std::string_view path, std::string_view root) {
  if (path.empty() || root.empty()) return false;
  // Both are canonical, so a separator after the root's own text is a component boundary; a
  // root ending in "\" is a drive root.
  const bool drive_root = root.back() == '\\';
  const std::size_t cut = drive_root ? root.size() : root.size() + 1;
  if (path.size() <= cut || !equal_folding_ascii(path.substr(0, root.size()), root)) return false;
  return drive_root || path[root.size()] == '\\';
}

bool is_link_file_name(std::string_view path) {
  const std::size_t slash = rfind_char(path, '\\');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.size() > 4 && iequals_ascii(name.substr(name.size() - 4), ".lnk");
}

}  // namespace qvx
