/*
 * Converts and splits the builder's UTF-8 text. decode_one is the strict decoder underneath:
 * utf8_to_utf16 calls it for each character, and utf8_to_gbk_checked uses it after a failed
 * conversion to describe the character at fault. The two remaining functions return views into the
 * caller's text, which must outlive them.
 */
#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace qvx::mksetup {
namespace {

// The code point of the sequence at `at` and its length; length 0 when it is malformed.
std::pair<char32_t, std::size_t> decode_one(std::string_view s, std::size_t at) {
  // The caller must pass an `at` inside the text, as this first byte is read unchecked.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  if (c < 0x80) return {c, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + len > s.size()) return {0, 0};
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return {0, 0};
    cp = cp << 6 | (b(at + i) & 0x3F);
  }
  // min is the smallest value that needs this length, which rejects overlong forms: C0 80 decodes
  // to 0, below 0x80. E4 BD A0 gives 0x4F60 and passes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

}  // namespace

bool utf8_to_utf16(std::string_view utf8, std::u16string& out) {
  // Collected separately so that out stays unchanged on failure. The UTF-16 text never has more
  // units than the input has bytes.
  std::u16string r;
  r.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    auto [cp, len] = decode_one(utf8, at);
    if (len == 0) return false;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(cp));
    }
    at += len;
  }
  out = std::move(r);
  return true;
}

Result<Bytes> utf8_to_gbk_checked(std::string_view utf8, std::string_view label) {
  Bytes gbk;
  std::size_t bad = 0;
  if (utf8_to_gbk(utf8, gbk, &bad)) return gbk;
  bad = std::min(bad, utf8.size() - 1);
  std::size_t line = 1;
  std::size_t from = 0;  // first byte of the faulty line
  for (std::size_t i = 0; i < bad; ++i) {
    if (utf8[i] == '\n') ++line, from = i + 1;
  }
  std::size_t column = 1;
  // Continuation bytes are not counted, so the column counts characters: in "aéx" the x at byte 3
  // is in column 3.
  for (std::size_t i = from; i < bad; ++i) column += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;

  std::string what;
  auto [cp, len] = decode_one(utf8, bad);
  char buf[64];
  if (len == 0) {
    std::snprintf(buf, sizeof buf, "byte 0x%02X is not UTF-8", static_cast<unsigned char>(utf8[bad]));
    what = buf;
    what += " (use --encoding gbk for files already in GBK)";
  } else {
    std::snprintf(buf, sizeof buf, "character U+%04X ", static_cast<unsigned>(cp));
    what = buf;
    what += "'" + std::string(utf8.substr(bad, len)) + "' has no GBK form";
  }
  return fail(std::string(label) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
}

std::string_view without_bom(std::string_view utf8) {
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  return utf8;
}

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Text after the last LF is still a line, while a final LF adds none: "a\nb" and "a\nb\n" both
    // give two.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace qvx::mksetup
