// Fonts for windows that show Chinese text on any Windows display language.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace qvx {

// The face the program draws its texts with: the system's message font when it covers the
// Chinese character set (as on a Chinese Windows), otherwise the first installed of the usual
// Chinese UI faces, otherwise the message font anyway (font linking then fills the gaps).
const std::wstring& chinese_ui_face();

struct UiFonts {
  unique_gdi normal;  // 9 points
  unique_gdi bold;    // 9 points, bold
  unique_gdi title;   // 12 points, bold: the large titles of the welcome and finished pages
};

// The three fonts at the given DPI.
UiFonts make_ui_fonts(unsigned dpi);

}  // namespace qvx
