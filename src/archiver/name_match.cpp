/*
 * Decides whether an entry path passes lists of include and exclude patterns. Pattern and path are
 * both cut into parts at either kind of slash, and the parts are paired from the left, each pair
 * going through a wildcard matcher that folds case one UTF-16 unit at a time. The parts are views
 * into the caller's strings, so those must stay alive during the call.
 */
#include "archiver/name_match.h"

namespace qvx::arc {
namespace {

// Simple case folding for the scripts whose upper and lower case differ by a fixed offset.
char16_t fold(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  // 0xD7 is the multiplication sign and has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F) ||
      (c >= 0xFF21 && c <= 0xFF3A))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

std::vector<std::u16string_view> parts(std::u16string_view s) {
  std::vector<std::u16string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    // The extra pass at i == s.size() closes the last part. Empty parts are dropped, so "/a//b/"
    // gives "a" and "b".
    if (i == s.size() || s[i] == u'/' || s[i] == u'\\') {
      if (i > start) out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// "*" any run, "?" one character; iterative, with one backtrack point per star.
bool wildcard(std::u16string_view p, std::u16string_view s) {
  std::size_t pi = 0, si = 0, star = std::u16string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == u'?' || fold(p[pi]) == fold(s[si]))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      mark = si;
    } else if (star != std::u16string_view::npos) {
      // The last star takes one more character and matching resumes behind it: "*ab" against "aab"
      // fails at si 1, then restarts there and succeeds.
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

}  // namespace

bool name_matches(std::u16string_view pattern, std::u16string_view path) {
  auto pp = parts(pattern);
  auto sp = parts(path);
  // A pattern of slashes alone has no parts and matches nothing.
  if (pp.empty() || pp.size() > sp.size()) return false;
  for (std::size_t i = 0; i < pp.size(); ++i)
    if (!wildcard(pp[i], sp[i])) return false;
  return true;
}

bool name_selected(const std::vector<std::u16string>& includes, const std::vector<std::u16string>& excludes,
                   std::u16string_view path) {
  bool in = includes.empty();
  for (const auto& p : includes)
    if (!in && name_matches(p, path)) in = true;
  if (!in) return false;
  for (const auto& p : excludes)
    if (name_matches(p, path)) return false;
  return true;
}

}  // namespace qvx::arc
