// Holds a file open the way a running program holds its own files, for the end-to-end tests:
//   hold_file PATH
// Opens PATH for reading without sharing (no other writer, no deletion), creates PATH.held, and
// keeps the file open until PATH.release exists (then removes both and exits 0). Exit 1 when the
// file cannot be opened.
#include <windows.h>
#include <shellapi.h>

#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 2) return 2;
  const std::wstring path = argv[1];
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  const std::wstring held = path + L".held", release = path + L".release";
  CloseHandle(CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // Never longer than two minutes, whatever happens to the test.
  for (int i = 0; i < 1200 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  CloseHandle(h);
  DeleteFileW(held.c_str());
  DeleteFileW(release.c_str());
  return 0;
}
