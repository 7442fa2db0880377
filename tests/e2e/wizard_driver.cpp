// Drives a running wizard from outside, by window messages only, for the end-to-end tests:
//   wizard_driver wait CAPTION [SECONDS]   waits until the wizard window is on the screen
//   wizard_driver page CAPTION N           moves it to page N (label channel 1008), waits for it
//   wizard_driver current CAPTION          prints the page the wizard is on (label channel 1007)
//   wizard_driver click CAPTION TEXT       presses the button whose caption is TEXT
//   wizard_driver tick CAPTION TEXT        ticks the check box whose caption is TEXT
//   wizard_driver until CAPTION TEXT       waits (up to a minute) for a visible control reading TEXT
//   wizard_driver buttons CAPTION          prints the visible buttons: caption, tab, 1 or 0 (enabled)
//   wizard_driver edit CAPTION             prints the text of the visible editable edit box
//   wizard_driver type CAPTION TEXT        replaces the text of the visible editable edit box
//   wizard_driver toggle CAPTION N         toggles tree item N (0-based, display order) as the
//                                          space key does: selects it and presses space
//   wizard_driver checks CAPTION           prints the tree's check states, e.g. "1 0 1 1"
//   wizard_driver close CAPTION            asks the window to close, as its close box does
//   wizard_driver rect CAPTION             prints the window's rectangle: left top width height
//   wizard_driver texts CAPTION            prints the visible texts of the window, one per line
//   wizard_driver box CAPTION [BUTTON]     waits (up to 30 s) for a message box with that caption,
//                                          prints its texts and presses BUTTON (an id, 1 = OK)
// Dialogs the wizard opens carry its caption (message boxes, the password box):
//   wizard_driver dialog-rect CAPTION      waits for such a dialog and prints its rectangle
//   wizard_driver answer CAPTION BUTTON    waits for it, prints its texts and presses BUTTON:
//                                          yes, no, ok or cancel
//   wizard_driver input CAPTION TEXT       waits for the input box, prints "masked" or "plain"
//                                          and types TEXT (answer ... ok gives it)
// Programs and windows that exist before the wizard:
//   wizard_driver watch CAPTION PROGRAM [ARGS...]
//                                          runs PROGRAM until it ends, prints "window" when a
//                                          visible wizard with CAPTION appeared meanwhile and
//                                          "no window" otherwise; the exit code is PROGRAM's
//   wizard_driver unpack OUT.bmp [SECONDS] waits for the unpack window to report progress,
//                                          saves it as shown on the screen and prints its title
//                                          and text
// A CAPTION of "*" takes the wizard (or dialog) of any caption: there is one on a private desktop.
// With the environment variable QVX_DESKTOP set, the driver works on that desktop (the Wine
// virtual desktop the wizard runs in). Exit code 0 on success, 1 when the window or control was
// not found in time, 2 for a usage error.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The wizard's label channel: a message sent to its spare title label.
constexpr UINT kLabelFeedbackMessage = WM_APP + 0x3E8;
constexpr wchar_t kSpareTitleText[] = L"备用的传递消息";
constexpr wchar_t kUnpackWindowClass[] = L"QvxUnpackWindow";

// The desktop named by QVX_DESKTOP, once it exists (the wizard's process may still be making it).
void enter_desktop() {
  static bool entered = false;
  wchar_t name[64] = {};
  if (entered || GetEnvironmentVariableW(L"QVX_DESKTOP", name, 64) == 0) return;
  if (HDESK desktop = OpenDesktopW(name, 0, FALSE, GENERIC_ALL)) entered = SetThreadDesktop(desktop) != FALSE;
}

HWND find_visible(const wchar_t* window_class, const std::wstring& caption, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    enter_desktop();
    HWND w = FindWindowW(window_class, caption == L"*" ? nullptr : caption.c_str());
    if (w && IsWindowVisible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

HWND find_wizard(const std::wstring& caption, int seconds) { return find_visible(L"QvxForm", caption, seconds); }

BOOL CALLBACK collect(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&out));
  return out;
}

// WM_GETTEXT rather than GetWindowText: the latter does not ask a window of another process,
// so an edit box's text would read as its creation text.
std::wstring text_of(HWND h) {
  wchar_t buffer[4096] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, &copied)) {
    GetWindowTextW(h, buffer, 4096);
  }
  return buffer;
}

// The window text Windows keeps for the window itself, read without a message: the unpack
// window's thread answers messages only between the pieces it copies.
std::wstring stored_text_of(HWND h) {
  wchar_t buffer[4096] = {};
  GetWindowTextW(h, buffer, 4096);
  return buffer;
}

std::wstring class_of(HWND h) {
  wchar_t buffer[64] = {};
  GetClassNameW(h, buffer, 64);
  return buffer;
}

HWND child_with_text(HWND parent, const std::wstring& text, bool visible_only) {
  for (HWND h : children(parent)) {
    if (text_of(h) == text && (!visible_only || IsWindowVisible(h))) return h;
  }
  return nullptr;
}

HWND child_of_class(HWND parent, const wchar_t* window_class) {
  for (HWND h : children(parent)) {
    if (IsWindowVisible(h) && lstrcmpiW(class_of(h).c_str(), window_class) == 0) return h;
  }
  return nullptr;
}

// The edit box the user can type into (the copyright lines and the licence are read-only).
HWND editable_edit(HWND wizard) {
  for (HWND h : children(wizard)) {
    if (!IsWindowVisible(h) || lstrcmpiW(class_of(h).c_str(), L"Edit") != 0) continue;
    if ((GetWindowLongW(h, GWL_STYLE) & ES_READONLY) == 0) return h;
  }
  return nullptr;
}

void print_utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Tree items in display order: each item, then its children.
void tree_items(HWND tree, HTREEITEM first, std::vector<HTREEITEM>& out) {
  for (HTREEITEM h = first; h;
       h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    out.push_back(h);
    tree_items(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(h))),
               out);
  }
}

std::vector<HTREEITEM> tree_items(HWND tree) {
  std::vector<HTREEITEM> out;
  tree_items(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), out);
  return out;
}

int tree_check(HWND tree, HTREEITEM item) {
  const auto state = static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  return (state >> 12) > 1 ? 1 : 0;
}

// The dialog the wizard opened: a standard dialog window that carries the wizard's caption.
HWND find_dialog(const std::wstring& caption, int seconds) { return find_visible(L"#32770", caption, seconds); }

bool write_bmp(const wchar_t* path, HDC screen, const RECT& r) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  std::vector<unsigned char> bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
  FILE* out = _wfopen(path, L"wb");
  if (!out) return false;
  const bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                  std::fwrite(bits.data(), 1, bits.size(), out) == bits.size();
  return std::fclose(out) == 0 && ok;
}

// The command line of the program to run, from argument `first` on, quoted for CreateProcess.
std::wstring command_line_from(wchar_t** argv, int argc, int first) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    const std::wstring a = argv[i];
    if (a.find_first_of(L" \t\"") == std::wstring::npos && !a.empty()) {
      line += a;
    } else {
      line += L'"' + a + L'"';
    }
  }
  return line;
}

int watch(const std::wstring& caption, wchar_t** argv, int argc) {
  std::wstring line = command_line_from(argv, argc, 3);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fputs("wizard_driver: the program did not start\n", stderr);
    return 1;
  }
  bool seen = false;
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
    enter_desktop();
    HWND w = FindWindowW(L"QvxForm", caption.c_str());
    seen = seen || (w && IsWindowVisible(w));
  }
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::puts(seen ? "window" : "no window");
  return static_cast<int>(code);
}

// Waits for the unpack window to show a percentage above zero and takes its picture at once.
// The window lives only while the payload is copied, which on a fast disk is over in a blink:
// once the window is seen, its thread is held and let go in short slices, so that each
// percentage it shows stays on the screen until the driver has looked at it.
int unpack_shot(const wchar_t* path, int seconds) {
  HANDLE held = nullptr;
  int result = 1;
  for (int i = 0; i < seconds * 500; ++i) {
    enter_desktop();
    HWND w = FindWindowW(kUnpackWindowClass, nullptr);
    if (w && !held) {
      held = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(w, nullptr));
      if (held) SuspendThread(held);
    }
    const std::wstring title = w ? stored_text_of(w) : L"";
    if (w && IsWindowVisible(w) && title.find(L'%') != std::wstring::npos && title.find(L": 0%") == std::wstring::npos) {
      // The static controls paint their text as it is set; give the screen a moment.
      Sleep(30);
      RECT r{};
      GetWindowRect(w, &r);
      HDC screen = GetDC(nullptr);
      const bool saved = write_bmp(path, screen, r);
      ReleaseDC(nullptr, screen);
      print_utf8(stored_text_of(w));
      for (HWND h : children(w)) {
        if (IsWindowVisible(h) && !stored_text_of(h).empty()) print_utf8(stored_text_of(h));
      }
      result = saved ? 0 : 1;
      break;
    }
    if (held) {
      ResumeThread(held);
      Sleep(1);
      SuspendThread(held);
    } else {
      Sleep(2);
    }
  }
  if (held) {
    ResumeThread(held);
    CloseHandle(held);
  }
  if (result != 0) std::fputs("wizard_driver: no unpack window\n", stderr);
  return result;
}

int dialog_command(const std::wstring& command, const std::wstring& caption, const std::wstring& arg) {
  HWND dialog = find_dialog(caption, 20);
  if (!dialog) {
    std::fputs("wizard_driver: no dialog\n", stderr);
    return 1;
  }
  if (command == L"dialog-rect") {
    Sleep(300);  // painted
    print_rect(dialog);
    return 0;
  }
  if (command == L"answer") {
    int id = 0;
    if (arg == L"yes") id = IDYES;
    if (arg == L"no") id = IDNO;
    if (arg == L"ok") id = IDOK;
    if (arg == L"cancel") id = IDCANCEL;
    HWND button = id ? GetDlgItem(dialog, id) : nullptr;
    if (!button || !IsWindowVisible(button)) {
      std::fputs("wizard_driver: the dialog has no such button\n", stderr);
      return 1;
    }
    for (HWND h : children(dialog)) {
      if (IsWindowVisible(h) && lstrcmpiW(class_of(h).c_str(), L"Static") == 0 && !text_of(h).empty()) {
        print_utf8(text_of(h));
      }
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  } else {  // input
    HWND edit = child_of_class(dialog, L"Edit");
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!edit || !ok) {
      std::fputs("wizard_driver: the dialog is no input box\n", stderr);
      return 1;
    }
    std::puts((GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) ? "masked" : "plain");
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()));
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return 0;
  }
  // Until the dialog is gone.
  for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(25);
  Sleep(200);
  return 0;
}

int page_command(HWND wizard, bool move, int page) {
  HWND label = child_with_text(wizard, kSpareTitleText, false);
  if (!label) return 1;
  if (!move) {
    std::printf("%d\n", static_cast<int>(SendMessageW(label, kLabelFeedbackMessage, 1007, 0)));
    return 0;
  }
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
    std::fputs("usage: wizard_driver COMMAND CAPTION [ARG]\n", stderr);
    return 2;
  }
  const std::wstring command = argv[1];
  const std::wstring caption = argv[2];
  const std::wstring arg = argc > 3 ? argv[3] : L"";
  if (command == L"box") return answer_box(caption, arg.empty() ? IDOK : _wtoi(arg.c_str()));
  if (command == L"watch") {
    if (argc < 4) return 2;
    return watch(caption, argv, argc);
  }
  if (command == L"unpack") return unpack_shot(caption.c_str(), arg.empty() ? 60 : _wtoi(arg.c_str()));
  if (command == L"dialog-rect" || command == L"answer" || command == L"input") {
    return dialog_command(command, caption, arg);
  }

  HWND wizard = find_wizard(caption, command == L"wait" && !arg.empty() ? _wtoi(arg.c_str()) : 20);
  if (!wizard) {
    std::fputs("wizard_driver: no wizard window\n", stderr);
    return 1;
  }
  if (command == L"wait") return 0;
  if (command == L"page") return page_command(wizard, true, _wtoi(arg.c_str()));
  if (command == L"current") return page_command(wizard, false, 0);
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
  if (command == L"close") {
    PostMessageW(wizard, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  if (command == L"until") {
    for (int i = 0; i < 1200; ++i) {
      if (child_with_text(wizard, arg, true)) return 0;
      Sleep(50);
    }
    return 1;
  }
  if (command == L"buttons") {
    for (HWND h : children(wizard)) {
      if (!IsWindowVisible(h) || lstrcmpiW(class_of(h).c_str(), L"Button") != 0) continue;
      const LONG kind = GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK;
      if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) continue;
      print_utf8(text_of(h) + (IsWindowEnabled(h) ? L"\t1" : L"\t0"));
    }
    return 0;
  }
  if (command == L"edit" || command == L"type") {
    HWND edit = editable_edit(wizard);
    if (!edit) {
      std::fputs("wizard_driver: no editable edit box\n", stderr);
      return 1;
    }
    if (command == L"edit") {
      // Asked of the box itself: the text another process sees of an edit box is the one it
      // was created with.
      wchar_t buffer[1024] = {};
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &ignored);
      print_utf8(buffer);
    } else {
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()));
    }
    return 0;
  }
  if (command == L"toggle" || command == L"checks") {
    HWND tree = child_of_class(wizard, WC_TREEVIEWW);
    if (!tree) {
      std::fputs("wizard_driver: no visible tree\n", stderr);
      return 1;
    }
    const std::vector<HTREEITEM> items = tree_items(tree);
    if (command == L"checks") {
      for (std::size_t i = 0; i < items.size(); ++i) std::printf(i ? " %d" : "%d", tree_check(tree, items[i]));
      std::puts("");
      return 0;
    }
    const int index = _wtoi(arg.c_str());
    if (index < 0 || index >= static_cast<int>(items.size())) return 1;
    const auto item = reinterpret_cast<LPARAM>(items[static_cast<std::size_t>(index)]);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, item);
    PostMessageW(tree, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageW(tree, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001u));
    Sleep(500);
    return 0;
  }
  if (command == L"rect") {
    print_rect(wizard);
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
