// The least a program can do to install an archive with our 7-zip32.dll: load it, extract the
// archive (here the whole setup package; the DLL finds the payload behind the stub) with the
// command text the installer uses, and end. The peer of the installer-overhead benchmark:
//   sevenzip_call DLL ARCHIVE OUTPUT_DIR
// Exit code 0 when SevenZip returned 0, else 1.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string gbk(const std::wstring& w) {
  const int n = WideCharToMultiByte(936, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(936, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 4) {
    std::fputs("usage: sevenzip_call DLL ARCHIVE OUTPUT_DIR\n", stderr);
    return 2;
  }
  HMODULE dll = LoadLibraryExW(argv[1], nullptr, 0);
  using SevenZipFn = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
  auto seven_zip = dll ? reinterpret_cast<SevenZipFn>(reinterpret_cast<void*>(GetProcAddress(dll, "SevenZip")))
                       : nullptr;
  if (!seven_zip) {
    std::fputs("sevenzip_call: cannot load the DLL\n", stderr);
    return 1;
  }
  const std::string cmd = "x  \"" + gbk(argv[2]) + "\" -hide -y \"" + gbk(argv[3]) + "\\\" * -p\"\"";
  char unused[1] = {0};
  const int rc = seven_zip(nullptr, cmd.c_str(), unused, 0);
  if (rc != 0) std::fprintf(stderr, "sevenzip_call: SevenZip returned 0x%X\n", static_cast<unsigned>(rc));
  return rc == 0 ? 0 : 1;
}
