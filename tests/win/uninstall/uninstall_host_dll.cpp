// A package DLL that hosts the uninstaller's template interface as a real one would: called when
// the uninstall window is created, it finds the callback window by its title, reads the
// uninstall record through query 2001 and sets the files to keep through query 2002. Its
// vapo_msg can veto the start of the uninstall. The test reads what it saw through host_log.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "uninstall_host_log.h"

namespace {

using Query = std::intptr_t(__stdcall*)(std::intptr_t, std::intptr_t, std::intptr_t);

HostLog g_log;
constexpr wchar_t kPrefix[] = L"备用的传递消息x_";

BOOL CALLBACK find_callback(HWND h, LPARAM found) {
  wchar_t title[128] = {};
  GetWindowTextW(h, title, 128);
  if (std::wcsncmp(title, kPrefix, std::wcslen(kPrefix)) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = h;
  return FALSE;
}

BOOL CALLBACK find_in_window(HWND top, LPARAM found) {
  EnumChildWindows(top, find_callback, found);
  return *reinterpret_cast<HWND*>(found) == nullptr;
}

template <std::size_t N>
void copy(char (&to)[N], const char* from) {
  to[0] = '\0';
  if (from) std::strncpy(to, from, N - 1);
}

}  // namespace

extern "C" {

__declspec(dllexport) int __stdcall host_start(int veto) {
  g_log.veto = veto;
  HWND callback = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), find_in_window, reinterpret_cast<LPARAM>(&callback));
  if (!callback) return 0;
  wchar_t title[128] = {};
  GetWindowTextW(callback, title, 128);
  const auto query = reinterpret_cast<Query>(std::wcstoull(title + std::wcslen(kPrefix), nullptr, 10));
  g_log.callback_parent = reinterpret_cast<std::uintptr_t>(GetParent(callback));
  const auto* info = reinterpret_cast<const HostUninstallInfo*>(query(2001, 0, 0));
  g_log.info_address = reinterpret_cast<std::uintptr_t>(info);
  g_log.window = info->window;
  copy(g_log.product_name, info->product_name);
  copy(g_log.product_version, info->product_version);
  copy(g_log.registry_text, info->registry_text);
  copy(g_log.install_dir, info->install_dir);
  static const char kKeep[] = "keep.txt,data";
  g_log.skip_result = static_cast<int>(query(2002, reinterpret_cast<std::intptr_t>(kKeep), 0));
  return 1;
}

__declspec(dllexport) int __stdcall vapo_msg(int notice, int param1, int) {
  if (notice == 2000) g_log.uninstall_notices[param1 == 2 ? 1 : 0]++;
  return notice == 2000 && param1 == 1 && g_log.veto ? 1 : 0;
}

__declspec(dllexport) HostLog* __cdecl host_log() { return &g_log; }

}  // extern "C"
