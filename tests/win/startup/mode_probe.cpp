// Test program: prepares the archiver DLL and runs mode selection on its own file and command
// line as the stub does, then prints what it decided, one "setting=value" line each (GBK).
#include <windows.h>

#include <cstdio>

#include "core/setup_state.h"
#include "startup/archiver_client.h"
#include "startup/mode_selection.h"

namespace {
int windows_created = 0;
LRESULT CALLBACK count_windows(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) ++windows_created;
  return CallNextHookEx(nullptr, code, w, l);
}
}  // namespace

int main() {
  // Mode selection itself shows no window but the unpack window: every window made counts.
  SetWindowsHookExW(WH_CBT, count_windows, nullptr, GetCurrentThreadId());
  qvx::SetupState s;
  qvx::prepare_archiver_dll(s);
  const qvx::StartMode mode = qvx::mode_selection(s);
  std::printf("start_mode=%d\n", static_cast<int>(mode));
  std::printf("install_mode=%s\n", s.install_mode.c_str());
  std::printf("show_finish_page=%d\n", s.show_finish_page);
  std::printf("config_dir=%s\n", s.config_dir.c_str());
  std::printf("payload_archive_path=%s\n", s.payload_archive_path.c_str());
  std::printf("args=%zu\n", s.command_args.size());
  std::printf("package_damaged=%d\n", s.package_damaged ? 1 : 0);
  std::printf("start_failure=%d\n", s.package_damaged ? static_cast<int>(s.start_failure) : -1);
  std::printf("uninstall_data=%zu\n", s.uninstall_data.size());
  std::printf("archiver_dll=%s\n", qvx::archiver_dll_path().c_str());
  std::printf("setup_already_running=%d\n", s.setup_already_running ? 1 : 0);
  std::printf("windows_created=%d\n", windows_created);
  return 0;
}
