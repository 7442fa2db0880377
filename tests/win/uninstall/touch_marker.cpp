// Test program: creates the file named by its first argument in its own directory.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  std::wstring self = argv[0];
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring dir(buf, n);
  dir = dir.substr(0, dir.find_last_of(L'\\'));
  HANDLE h = CreateFileW((dir + L"\\" + argv[1]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(h);
  return 0;
}
