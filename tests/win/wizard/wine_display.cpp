// The test display has no window manager. Wine then waits two seconds for one whenever a managed
// window is hidden or destroyed; unmanaged windows come and go at once. Wine reads the setting
// when a process starts its display driver, so it takes effect from the next test run in this
// prefix on (the first run is only slower).
#include <windows.h>

namespace {

const bool unmanaged_windows = [] {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
    RegCloseKey(key);
  }
  return true;
}();

}  // namespace
