/*
 * Converts text between GBK, UTF-8 and UTF-16 with iconv. The public functions share one loop,
 * convert, and differ in how they treat input it cannot convert: utf8_to_gbk stops and reports the
 * byte offset, the others put a replacement and go on. UTF-16 travels as little-endian bytes, so
 * results do not depend on the host's byte order.
 */
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/text_convert.h"

namespace qvx {
namespace {

// Converts with iconv. On an input fault: stop (strict) or put `replacement` and skip one unit.
bool convert(const char* to, const char* from, std::string_view in, std::string& out,
             bool strict, std::string_view replacement, std::size_t unit, std::size_t* bad_at) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      // A full buffer is no input fault: its bytes are already in out, and src and left mark where
      // the next round resumes.
      if (errno == E2BIG) continue;
      if (strict) {
        // left still counts the faulty sequence: 10 bytes of input with 4 left give offset 6.
        if (bad_at) *bad_at = in.size() - left;
        ok = false;
        break;
      }
      out.append(replacement);
      // The clamp keeps left from wrapping below zero when the input ends inside a unit.
      std::size_t skip = std::min(unit, left);
      src += skip;
      left -= skip;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) {
  std::string raw;
  // The replacement is U+FFFD, low byte first like the rest of raw.
  convert("UTF-16LE", "GBK", gbk, raw, false, std::string_view("\xFD\xFF", 2), 1, nullptr);
  std::u16string out(raw.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                   static_cast<unsigned char>(raw[2 * i + 1]) << 8);
  }
  return out;
}

std::string utf16_to_gbk(std::u16string_view utf16) {
  std::string raw(utf16.size() * 2, '\0');
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    raw[2 * i] = static_cast<char>(utf16[i] & 0xFF);
    raw[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
  }
  std::string out;
  convert("GBK", "UTF-16LE", raw, out, false, "?", 2, nullptr);
  return out;
}

bool utf8_to_gbk(std::string_view utf8, std::string& out, std::size_t* bad_at) {
  std::string g;
  // Converting into g keeps a partial result away from the caller: out changes only on success.
  if (!convert("GBK", "UTF-8", utf8, g, true, {}, 1, bad_at)) return false;
  out = std::move(g);
  return true;
}

std::string gbk_to_utf8(std::string_view gbk) {
  std::string out;
  convert("UTF-8", "GBK", gbk, out, false, "\xEF\xBF\xBD", 1, nullptr);
  return out;
}

}  // namespace qvx
