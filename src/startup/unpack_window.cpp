/*
 * Shows a small progress window and keeps its caption and label in step with one percentage.
 * Opening builds the window and its three child controls; each report stores the number as text in
 * the third control, and a refresh reads it back to compose both visible texts. A timer repeats
 * that refresh while the owning thread dispatches messages. All state is file-level, so there is
 * one window at a time, and closing must happen on the thread that opened it.
 */
#include "startup/unpack_window.h"

#include <windows.h>

#include <string>

#include "core/text.h"
#include "platform/dpi.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

// Layout as designed, in 96-DPI pixels: name, class, place, text.
struct ControlSpec {
  const char* name;
  const wchar_t* cls;
  int x, y, w, h;
  const char* text;
  DWORD style;
};
// The order is fixed: other functions address the icon as index 0, the progress text as 1 and the
// percentage as 2.
constexpr ControlSpec kControls[] = {
    {"图片框1", L"STATIC", 16, 15, 32, 32, "", SS_ICON},
    {"标签2", L"STATIC", 75, 14, 168, 48, "Please wait while Setup is\r\n\r\n   upacking data: 0%", SS_LEFT},
    {"标签1", L"STATIC", 96, 136, 48, 32, "", SS_LEFT},  // holds the percentage; lies outside the view
};
constexpr UINT_PTR kTimerId = 1;  // "时钟1_upacking"
constexpr UINT kTimerPeriod = 200;
constexpr wchar_t kClassName[] = L"QvxUnpackWindow";

HWND g_window = nullptr;
// These handles are not cleared on closing, so they may be used only while g_window is set.
HWND g_controls[3] = {};
UINT g_period = 0;
HFONT g_font = nullptr;

// Text beyond 511 characters is cut off; a control without text gives an empty result.
Text window_text(HWND h) {
  wchar_t buf[512];
  int n = GetWindowTextW(h, buf, 512);
  return narrow(std::wstring_view(buf, static_cast<std::size_t>(n)));
}

void refresh() {
  if (!g_window) return;
  const Text percent = window_text(g_controls[2]);
  SetWindowTextW(g_controls[1], widen("Please wait while Setup is\r\n\r\n   upacking data: " + percent + "%").c_str());
  SetWindowTextW(g_window, widen("unpacking data: " + percent + "%").c_str());
}

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_TIMER:
      if (w == kTimerId) refresh();
      return 0;
    case WM_DESTROY:
      if (h == g_window) g_window = nullptr;
      return 0;
    default:
      return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace

void open_unpack_window() {
  if (g_window) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  // On a second opening the class already exists and this call fails harmlessly, so its result is
  // not checked.
  RegisterClassW(&wc);
  // Positions are 96-DPI pixels, like the wizard's; the font below comes at the screen's DPI.
  const unsigned dpi = system_dpi();
  auto px = [dpi](int v) { return scale_to_dpi(v, dpi); };
  g_window = CreateWindowExW(0, kClassName, L"", WS_POPUP, px(50), px(50), px(258), px(70), nullptr, nullptr,
                             wc.hInstance, nullptr);
  if (!g_window) return;
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  // The font is created once and reused by later windows; without it the controls keep their
  // default font.
  if (!g_font && SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) {
    g_font = CreateFontIndirectW(&m.lfMessageFont);
  }
  for (int i = 0; i < 3; ++i) {
    const ControlSpec& c = kControls[i];
    g_controls[i] = CreateWindowExW(0, c.cls, widen(c.text).c_str(), WS_CHILD | WS_VISIBLE | c.style,
                                    px(c.x), px(c.y), px(c.w), px(c.h), g_window, nullptr, wc.hInstance, nullptr);
    if (g_font) SendMessageW(g_controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  }
  SendMessageW(g_controls[0], STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32516))), 0);
  // The frame of a small modal dialog, centred on the screen.
  SetWindowLongW(g_window, GWL_STYLE, static_cast<LONG>(0x940008C4));
  SetWindowLongW(g_window, GWL_EXSTYLE, 0x00010101);
  ShowWindow(g_window, SW_HIDE);
  ShowWindow(g_window, SW_SHOW);
  const double sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // On a 1920 by 1080 screen at 96 DPI the corner lands at 960 - 129 = 831 and 540 - 35 = 505.
  MoveWindow(g_window, static_cast<int>(sw / 2 - px(129)), static_cast<int>(sh / 2 - px(35)), px(257), px(70), TRUE);
}

void report_unpack_progress(int percent) {
  // Skipping zero leaves the initial "0%" label in place; other values are shown without a range
  // check.
  if (!g_window || percent == 0) return;
  if (g_period != kTimerPeriod) {
    SetTimer(g_window, kTimerId, kTimerPeriod, nullptr);
    g_period = kTimerPeriod;
  }
  SetWindowTextW(g_controls[2], widen(dec(percent)).c_str());
  refresh();
  ShowWindow(g_window, SW_SHOW);
}

void close_unpack_window() {
  // DestroyWindow runs the WM_DESTROY handler before returning and takes the child controls and
  // the timer with it, so g_period must return to zero for the next window to start its own.
  if (g_window) DestroyWindow(g_window);
  g_window = nullptr;
  g_period = 0;
}

std::optional<UnpackWindowTexts> unpack_window_texts() {
  if (!g_window) return std::nullopt;
  return UnpackWindowTexts{window_text(g_window), window_text(g_controls[1])};
}

std::optional<ScreenRect> unpack_window_rect() {
  RECT r;
  if (!g_window || !GetWindowRect(g_window, &r)) return std::nullopt;
  return ScreenRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace qvx
