// Drives a running wizard from outside, by window messages only, for the end-to-end tests:
//   wizard_driver wait CAPTION [SECONDS]   waits until the wizard window is on the screen
//   wizard_driver page CAPTION N           moves it to page N (label channel 1008), waits for it
//   wizard_driver click CAPTION TEXT       presses the button whose caption is TEXT
//   wizard_driver tick CAPTION TEXT        ticks the check box whose caption is TEXT
//   wizard_driver until CAPTION TEXT       waits (up to a minute) for a visible control reading TEXT
//   wizard_driver current CAPTION          prints the current page (label channel 1007)
//   wizard_driver rect CAPTION             prints the window's rectangle: left top width height
//   wizard_driver texts CAPTION            prints the visible texts of the window, one per line
//   wizard_driver box CAPTION [BUTTON]     waits (up to 30 s) for a message box with that caption,
//                                          prints its texts and presses BUTTON (an id, 1 = OK)
// With the environment variable QVX_DESKTOP set, the driver works on that desktop (the Wine
// virtual desktop the wizard runs in). Exit code 0 on success, 1 when the window or control was
// not found in time.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The wizard's label channel: a message sent to its spare title label.
constexpr UINT kLabelFeedbackMessage = WM_APP + 0x3E8;
constexpr wchar_t kSpareTitleText[] = L"备用的传递消息";

// The desktop named by QVX_DESKTOP, once it exists (the wizard's process may still be making it).
void enter_desktop() {
  static bool entered = false;
  wchar_t name[64] = {};
  if (entered || GetEnvironmentVariableW(L"QVX_DESKTOP", name, 64) == 0) return;
  if (HDESK desktop = OpenDesktopW(name, 0, FALSE, GENERIC_ALL)) entered = SetThreadDesktop(desktop) != FALSE;
}

HWND find_wizard(const std::wstring& caption, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    enter_desktop();
    HWND w = FindWindowW(L"QvxForm", caption.c_str());
    if (w && IsWindowVisible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

BOOL CALLBACK collect(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::wstring text_of(HWND h) {
  wchar_t buffer[4096] = {};
  GetWindowTextW(h, buffer, 4096);
  return buffer;
}

HWND child_with_text(HWND parent, const std::wstring& text, bool visible_only) {
  for (HWND h : children(parent)) {
    if (text_of(h) == text && (!visible_only || IsWindowVisible(h))) return h;
  }
  return nullptr;
}

void print_utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
}

BOOL CALLBACK find_box(HWND h, LPARAM lp) {
  auto* want = reinterpret_cast<std::pair<std::wstring, HWND>*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(h) && text_of(h) == want->first) {
    want->second = h;
    return FALSE;
  }
  return TRUE;
}

int answer_box(const std::wstring& caption, int button) {
  for (int i = 0; i < 600; ++i) {
    enter_desktop();
    std::pair<std::wstring, HWND> want{caption, nullptr};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&want));
    if (want.second) {
      Sleep(200);
      for (HWND h : children(want.second)) {
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (lstrcmpiW(cls, L"Static") == 0 && !text_of(h).empty()) print_utf8(text_of(h));
      }
      std::fflush(stdout);
      PostMessageW(want.second, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(want.second, button)));
      return 0;
    }
    Sleep(50);
  }
  std::fputs("wizard_driver: no message box\n", stderr);
  return 1;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) {
    std::fputs("usage: wizard_driver wait|page|current|click|tick|until|rect|texts|box CAPTION [ARG]\n", stderr);
    return 2;
  }
  const std::wstring command = argv[1];
  const std::wstring caption = argv[2];
  const std::wstring arg = argc > 3 ? argv[3] : L"";
  if (command == L"box") return answer_box(caption, arg.empty() ? IDOK : _wtoi(arg.c_str()));
  HWND wizard = find_wizard(caption, command == L"wait" && !arg.empty() ? _wtoi(arg.c_str()) : 20);
  if (!wizard) {
    std::fputs("wizard_driver: no wizard window\n", stderr);
    return 1;
  }
  if (command == L"wait") return 0;
  if (command == L"page") {
    HWND label = child_with_text(wizard, kSpareTitleText, false);
    if (!label) return 1;
    const int page = _wtoi(arg.c_str());
    SendMessageW(label, kLabelFeedbackMessage, 1008, page);
    for (int i = 0; i < 100; ++i) {
      if (SendMessageW(label, kLabelFeedbackMessage, 1007, 0) == page) {
        RedrawWindow(wizard, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep(300);
        return 0;
      }
      Sleep(50);
    }
    return 1;
  }
  if (command == L"current") {
    HWND label = child_with_text(wizard, kSpareTitleText, false);
    if (!label) return 1;
    std::printf("%d\n", static_cast<int>(SendMessageW(label, kLabelFeedbackMessage, 1007, 0)));
    return 0;
  }
  if (command == L"click" || command == L"tick") {
    HWND control = child_with_text(wizard, arg, true);
    if (!control) {
      std::fputs("wizard_driver: no such control\n", stderr);
      return 1;
    }
    if (command == L"tick") {
      SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    } else {
      PostMessageW(control, BM_CLICK, 0, 0);
    }
    Sleep(500);
    return 0;
  }
  if (command == L"until") {
    for (int i = 0; i < 1200; ++i) {
      if (child_with_text(wizard, arg, true)) return 0;
      Sleep(50);
    }
    return 1;
  }
  if (command == L"rect") {
    RECT r{};
    GetWindowRect(wizard, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (command == L"texts") {
    print_utf8(text_of(wizard));
    for (HWND h : children(wizard)) {
      if (IsWindowVisible(h) && !text_of(h).empty()) print_utf8(text_of(h));
    }
    return 0;
  }
  return 2;
}
