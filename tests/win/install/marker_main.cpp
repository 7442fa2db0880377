// qvx_marker MARKER DELAY_MS [ARGS...]
// Waits DELAY_MS milliseconds, then writes MARKER: the line "show=N" (the show command it was
// started with; -1 when none was given), then each of ARGS on a line of its own, GBK. The file
// appears complete at once (written beside it, then renamed), so a test may read it as soon as
// it exists.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/text_convert.h"

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 2;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
  Sleep(static_cast<DWORD>(_wtoi(argv[2])));

  std::string out = "show=" + std::to_string(show) + "\r\n";
  for (int i = 3; i < argc; ++i) out += qvx::narrow(argv[i]) + "\r\n";
  const std::wstring marker = argv[1];
  const std::wstring part = marker + L".part";
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  DWORD put = 0;
  const BOOL ok = WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &put, nullptr);
  CloseHandle(h);
  if (!ok || !MoveFileExW(part.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;
  return 0;
}
