// GBK <-> UTF-16 at the boundary. Inside the program every text is GBK; UTF-16 exists only where
// Windows (or a 7z archive) speaks it. Windows converts with code page 936 explicitly, so the
// program behaves the same whatever the system's ANSI code page is; native builds use iconv.
#pragma once

#include <string>
#include <string_view>

namespace qvx {

// Invalid input bytes become U+FFFD; nothing is dropped silently.
std::u16string gbk_to_utf16(std::string_view gbk);

// Characters without a GBK form become '?'.
std::string utf16_to_gbk(std::u16string_view utf16);

// Native tools: UTF-8 <-> GBK. Returns false (and leaves out unchanged) when a character has no
// GBK form or the input is not valid UTF-8; bad_at then holds the byte offset of the fault.
bool utf8_to_gbk(std::string_view utf8, std::string& out, std::size_t* bad_at = nullptr);
std::string gbk_to_utf8(std::string_view gbk);

#ifdef _WIN32
// Windows wide strings are UTF-16.
inline std::wstring widen(std::string_view gbk) {
  std::u16string w = gbk_to_utf16(gbk);
  return std::wstring(w.begin(), w.end());
}
inline std::string narrow(std::wstring_view w) {
  return utf16_to_gbk(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}
#endif

}  // namespace qvx
