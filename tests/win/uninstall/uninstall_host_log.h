// What the uninstall host DLL saw, shared by the DLL and the test that loads it.
#pragma once

#include <cstdint>

// The uninstaller's record as a host reads it: the window, then four text addresses.
struct HostUninstallInfo {
  std::uintptr_t window;
  const char* product_name;
  const char* product_version;
  const char* registry_text;
  const char* install_dir;
};

struct HostLog {
  int veto = 0;                         // answer 1 to the notice before the uninstall
  int uninstall_notices[2] = {0, 0};    // notices 2000 with parameter 1 and 2
  std::uintptr_t callback_parent = 0;
  std::uintptr_t info_address = 0;
  std::uintptr_t window = 0;
  char product_name[64] = {};
  char product_version[64] = {};
  char registry_text[64] = {};
  char install_dir[260] = {};
  int skip_result = -1;
};
