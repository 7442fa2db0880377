// Window DPI. Layout tables are written in 96-DPI pixels; the program declares per-monitor DPI
// awareness in its manifest and scales every position by the DPI of the window it lies in.
#pragma once

#include <windows.h>

namespace qvx {

inline constexpr unsigned kDesignDpi = 96;

// The DPI the window is drawn at: GetDpiForWindow where the system has it, else the screen's.
unsigned window_dpi(HWND window);

// The DPI of the screen (the system DPI), for windows that do not exist yet.
unsigned system_dpi();

// A 96-DPI length at the given DPI, rounded to the nearest pixel.
inline int scale_to_dpi(int design, unsigned dpi) {
  return MulDiv(design, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

// The outer rectangle of a window whose client rectangle is `client`, with the frame metrics
// of the given DPI (AdjustWindowRectExForDpi where present).
RECT window_rect_for_client(RECT client, DWORD style, DWORD ex_style, unsigned dpi);

}  // namespace qvx
