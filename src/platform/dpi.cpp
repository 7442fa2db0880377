/*
 * Finds the DPI of a window or the screen and sizes window frames for it, preferring the
 * per-window system functions and falling back to the older ones where the lookup or the call
 * fails.
 */
#include "platform/dpi.h"

namespace qvx {
namespace {

// Windows 10 functions, looked up at run time: the stub also runs on Windows 7.
template <typename Fn>
Fn user32_function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

}  // namespace

unsigned system_dpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDesignDpi;
}

unsigned window_dpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up on the first call and kept, null included.
  static const auto get_dpi_for_window = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
  if (window && get_dpi_for_window) {
    // Zero means the handle was not valid; the screen's DPI then stands in.
    UINT dpi = get_dpi_for_window(window);
    if (dpi > 0) return dpi;
  }
  return system_dpi();
}

RECT window_rect_for_client(RECT client, DWORD style, DWORD ex_style, unsigned dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT r = client;
  if (!adjust_for_dpi || !adjust_for_dpi(&r, style, FALSE, ex_style, dpi)) {
    // Starts again from the client rectangle, as the failed call may have changed r.
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
  }
  return r;
}

}  // namespace qvx
