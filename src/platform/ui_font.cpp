/*
 * Picks one face that can show Chinese and builds the window fonts from it. The face is chosen by
 * asking GDI whether a font of that name offers the GB2312 character set, starting with the
 * system's message font. The choice is kept for the life of the process, while fonts are made anew
 * for the DPI of each call.
 */
#include "platform/ui_font.h"

#include <array>

namespace qvx {
namespace {

int CALLBACK note_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) {
  *reinterpret_cast<bool*>(found_flag) = true;
  // Returning 0 ends the enumeration, as one match is enough.
  return 0;
}

bool face_covers_chinese(const wchar_t* face) {
  // An empty name would make EnumFontFamiliesExW list every face, and any Chinese font would then
  // count as a match.
  if (!face || !*face) return false;
  LOGFONTW query{};
  query.lfCharSet = GB2312_CHARSET;
  lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &query, note_found, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

std::wstring message_font_face() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return metrics.lfMessageFont.lfFaceName;
  }
  return L"MS Shell Dlg 2";
}

HFONT make_font(const std::wstring& face, unsigned dpi, int points, bool bold) {
  LOGFONTW lf{};
  // A point is 1/72 inch, so 9 points at 96 DPI give 9 * 96 / 72 = 12 pixels. The minus sign makes
  // this the character height rather than the cell height.
  lf.lfHeight = -MulDiv(points, static_cast<int>(dpi), 72);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

}  // namespace

const std::wstring& chinese_ui_face() {
  // Computed on the first call only: a message font changed later takes effect after a restart.
  static const std::wstring face = [] {
    std::wstring message_face = message_font_face();
    if (face_covers_chinese(message_face.c_str())) return message_face;
    static constexpr std::array<const wchar_t*, 5> kChineseFaces = {
        L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun", L"WenQuanYi Micro Hei",
        L"Noto Sans CJK SC"};
    for (const wchar_t* candidate : kChineseFaces) {
      if (face_covers_chinese(candidate)) return std::wstring(candidate);
    }
    return message_face;
  }();
  return face;
}

UiFonts make_ui_fonts(unsigned dpi) {
  const std::wstring& face = chinese_ui_face();
  UiFonts fonts;
  fonts.normal.reset(make_font(face, dpi, 9, false));
  fonts.bold.reset(make_font(face, dpi, 9, true));
  fonts.title.reset(make_font(face, dpi, 12, true));
  return fonts;
}

}  // namespace qvx
