// Stands in for a program an attacker leaves beside a downloaded setup, under the name of a
// system tool (cmd.exe, regsvr32.exe). Running it is the fault: it leaves "<its own path>.ran".
#include <windows.h>

#include <string>

int main() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  const std::wstring marker = std::wstring(path, n) + L".ran";
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}
