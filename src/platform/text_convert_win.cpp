/*
 * Converts between GBK, UTF-8 and UTF-16 with the Windows API, using UTF-16 as the step between
 * the two byte encodings. Both helpers call the API twice, first for the length and then to fill a
 * string of that length, and return an empty string when the first call fails.
 */
#include <windows.h>

#include "platform/text_convert.h"

namespace qvx {
namespace {
constexpr UINT kGbk = 936;

std::u16string to_utf16(UINT cp, std::string_view s, DWORD flags) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()),
                      reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string from_utf16(UINT cp, std::u16string_view w, BOOL* lossy) {
  if (w.empty()) return {};
  const auto* p = reinterpret_cast<const wchar_t*>(w.data());
  // WideCharToMultiByte fails for CP_UTF8 when it is given a used-default-character pointer, so
  // none is passed then.
  BOOL* used = cp == CP_UTF8 ? nullptr : lossy;
  int n = WideCharToMultiByte(cp, 0, p, static_cast<int>(w.size()), nullptr, 0, nullptr, used);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, p, static_cast<int>(w.size()), out.data(), n, nullptr, used);
  return out;
}
}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) { return to_utf16(kGbk, gbk, 0); }

std::string utf16_to_gbk(std::u16string_view utf16) { return from_utf16(kGbk, utf16, nullptr); }

bool utf8_to_gbk(std::string_view utf8, std::string& out, std::size_t* bad_at) {
  std::u16string w = to_utf16(CP_UTF8, utf8, MB_ERR_INVALID_CHARS);
  // Empty output from non-empty input is how to_utf16 reports malformed UTF-8. Empty input goes on
  // and succeeds with an empty out.
  if (w.empty() && !utf8.empty()) {
    if (bad_at) *bad_at = 0;
    return false;
  }
  BOOL lossy = FALSE;
  std::string g = from_utf16(kGbk, w, &lossy);
  if (lossy) {
    // The API tells that a character had no GBK form but not where, so the offset is 0.
    if (bad_at) *bad_at = 0;
    return false;
  }
  out = std::move(g);
  return true;
}

std::string gbk_to_utf8(std::string_view gbk) { return from_utf16(CP_UTF8, gbk_to_utf16(gbk), nullptr); }

}  // namespace qvx
