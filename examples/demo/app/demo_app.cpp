// The demo product: a small window that says what it is and where it was installed.
#include <windows.h>

#include <string>

namespace {

// Runs as a windowless command when a known switch is on the command line, and otherwise opens one
// window and pumps messages until it is destroyed. The first-run and cleanup switches share a
// marker file in the temp folder, one writing the program's folder into it and the other deleting
// it.
constexpr wchar_t kClass[] = L"QvxDemoApp";

// Cuts the path before its last backslash: C:\Demo\app.exe gives C:\Demo.
std::wstring own_directory() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L'\\'));
}

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      InflateRect(&r, -16, -16);
      SetBkMode(dc, TRANSPARENT);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      const std::wstring text = L"\u793A\u4F8B\u7A0B\u5E8F 1.0\r\n\r\n\u5B89\u88C5\u4F4D\u7F6E: " + own_directory();
      DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_DESTROY:
      // Makes GetMessageW return 0, which ends the loop in wWinMain; without it the process would
      // outlive its window.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace

// The marker the program leaves when the installer runs it once after installation; the
// uninstaller's command removes it again.
std::wstring first_run_marker() {
  // GetTempPathW's result ends in a backslash, so the name is appended directly.
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp, n) + L"\u793A\u4F8B\u8F6F\u4EF6-first-run.txt";
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  const std::wstring args = command_line ? command_line : L"";
  // Switches match anywhere in the text, and the first test that hits wins.
  if (args.find(L"--version") != std::wstring::npos) return 10;
  if (args.find(L"--first-run") != std::wstring::npos) {
    // CREATE_ALWAYS replaces a marker left by an earlier run.
    HANDLE h = CreateFileW(first_run_marker().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const std::wstring dir = own_directory();
    DWORD written = 0;
    // Raw UTF-16 without a terminator; the length is in bytes, so 7 characters write 14.
    WriteFile(h, dir.data(), static_cast<DWORD>(dir.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(h);
    return 0;
  }
  if (args.find(L"--cleanup") != std::wstring::npos) return DeleteFileW(first_run_marker().c_str()) ? 0 : 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  // A system colour passed as a class brush must be its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, kClass, L"\u793A\u4F8B\u7A0B\u5E8F", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 420, 200, nullptr, nullptr, instance, nullptr);
  ShowWindow(h, show);
  MSG msg;
  // GetMessageW returns -1 on an error, so testing for nonzero would keep looping.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
