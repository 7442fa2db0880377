/*
 * Turns the name of a path variable into the text that replaces it. Built-in names are tried
 * first, with product details taken from data.ini and folders from the system or the environment;
 * a name that matches none of them gets the value stored with it. A failed environment or shell
 * query gives empty text, not an error.
 */
#include "startup/path_variables.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/files.h"
#include "platform/text_convert.h"
#include "startup/config.h"

namespace qvx {
namespace names = config_names;
namespace {

Text environment(const wchar_t* name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  // When the buffer is too small the call returns the size needed, not the length copied, so a
  // count of 32768 or more must not be used as a length into buf.
  return n == 0 || n >= 32768 ? Text() : narrow(std::wstring_view(buf, n));
}

Text shell_folder(int csidl) {
  // The folder's path even when it does not exist yet (a fresh profile has no Programs folder).
  wchar_t buf[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf))) return {};
  Text p = narrow(buf);
  // A drive root already ends with a backslash; other paths get theirs here, so "D:\Menu" becomes
  // "D:\Menu\" and "D:\" stays as it is.
  if (!p.empty() && !ends_with_char(p, '\\')) p.push_back('\\');
  return p;
}

}  // namespace

Text special_folder(int number) {
  switch (number) {
    case 3: return shell_folder(CSIDL_DESKTOPDIRECTORY);
    case 6: return shell_folder(CSIDL_PROGRAMS);
    case 10: {
      wchar_t buf[MAX_PATH + 1] = {};
      UINT n = GetSystemDirectoryW(buf, MAX_PATH + 1);
      if (n == 0 || n > MAX_PATH) return {};
      Text p = narrow(std::wstring_view(buf, n));
      if (!ends_with_char(p, '\\')) p.push_back('\\');
      return p;
    }
    case 11: return temp_dir();
    default: return {};
  }
}

Text quick_launch_folder() {
  const Text profile = environment(L"userprofile");
  const Text roaming = profile + "\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
  if (directory_exists(roaming)) return roaming;
  // Returned without a check that it exists, and like the path above without a closing backslash.
  return profile + "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
}

int windows_major_version() {
  const DWORD v = GetVersion();
  const unsigned major = LOBYTE(LOWORD(v));
  const unsigned minor = HIBYTE(LOWORD(v));
  // The cast drops the fraction: version 6.1 adds up to 6.1 and returns 6.
  return static_cast<int>(major + minor / 10.0);
}

Text resolve_variable(const SetupState& s, std::string_view name, std::string_view stored) {
  if (name == names::kVarProductName) return read_data_ini_value(s, names::kProductName);
  if (name == names::kVarVersion) return read_data_ini_value(s, names::kProductVersion);
  if (name == names::kVarCompany) return read_data_ini_value(s, names::kCompanyName);
  if (name == names::kVarMainExe) return read_data_ini_value(s, names::kMainProgram);
  // A 32-bit program on 64-bit Windows sees the x86 folder; products go to the native one.
  if (name == names::kVarProgramFiles) return remove_all(environment(L"ProgramFiles"), " (x86)");
  if (name == names::kVarTempDir) return normalise_path(special_folder(11));
  if (name == names::kVarWindowsDir) return normalise_path(special_folder(10));
  if (name == names::kVarMenuDir) return normalise_path(special_folder(6));
  if (name == names::kVarDesktop) return normalise_path(special_folder(3));
  if (name == names::kVarQuickLaunch) return quick_launch_folder();
  if (name == names::kVarUserProfile) return environment(L"userprofile");
  // The install path resolves to its own name, whatever value is stored for it.
  if (name == names::kVarInstallPath) return Text(names::kVarInstallPath);
  return Text(stored);
}

}  // namespace qvx
