#include "install/registry_entries.h"

#include <windows.h>

#include "core/config_names.h"
#include "core/config_limits.h"
#include "core/keyed_records.h"
#include "core/registry_file.h"
#include "core/registry_path.h"
#include "install/process_wait.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/private_folder.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "uninstall/uninstall_record.h"

namespace qvx {
namespace {

inline constexpr std::string_view kInstallPathPlaceholder = config_names::kVarInstallPath;
// A registry import that has not ended after this long is left running on its own.
constexpr DWORD kImportWaitMs = 60000;

enum TypeCode { kNoWrite = 0, kText = 1, kBinary = 3, kDword = 4 };

HKEY root_key(int root_index) {
  switch (root_index) {
    case 1: return HKEY_CLASSES_ROOT;
    case 2: return HKEY_CURRENT_CONFIG;
    case 4: return HKEY_LOCAL_MACHINE;
    case 5: return HKEY_USERS;
    default: return HKEY_CURRENT_USER;  // also a path that begins with no root name
  }
}

// A record's value; the builder stores an empty value as the three marker bytes.
Bytes record(const RecordIndex& records, std::string_view name) {
  std::optional<Bytes> v = records.find(name);
  if (!v || *v == kEmptyRecordValue) return {};
  return *v;
}

void write_value(std::string_view path, std::string_view name, std::string_view data, TypeCode code) {
  if (code == kNoWrite) return;
  const RegistryTarget t = split_registry_path(path, name);
  // A path with no "\" names no key at all; nothing is written rather than guessing one.
  if (!t.has_subkey) return;
  unique_hkey key;
  if (RegCreateKeyExW(root_key(t.root_index), widen(t.key).c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring value_name = widen(t.value_name);
  switch (code) {
    case kText: {
      const std::wstring text = widen(data.substr(0, data.find('\0')));
      RegSetValueExW(key.get(), value_name.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      break;
    }
    case kBinary:
      RegSetValueExW(key.get(), value_name.c_str(), 0, REG_BINARY,
                     reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
      break;
    case kDword: {
      DWORD v = 0;
      for (std::size_t i = 0; i < 4 && i < data.size(); ++i) {
        v |= static_cast<DWORD>(static_cast<unsigned char>(data[i])) << (8 * i);
      }
      RegSetValueExW(key.get(), value_name.c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&v), sizeof v);
      break;
    }
    default:
      break;
  }
}

// regedit by its full path: a program of that name next to the setup package must not run. It
// must also be the one of this program's own registry view: on 64-bit Windows the Windows
// folder's regedit is the 64-bit one, and a 32-bit setup's values, imports and the uninstaller's
// removals must all meet in the 32-bit view, where its SysWOW64 twin writes.
std::wstring registry_editor() {
  wchar_t dir[MAX_PATH + 1] = {};
  BOOL wow64 = FALSE;
  UINT n = 0;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
    n = GetSystemWow64DirectoryW(dir, MAX_PATH);
  } else {
    n = GetWindowsDirectoryW(dir, MAX_PATH);
  }
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\regedit.exe";
}

// Imports one registry file silently and waits for the import to end, so a later entry never
// replaces a file that an earlier import is still reading. Each import gets a file of its own in
// this run's private folder, held unchanged from its write until the import has ended (an
// elevated regedit would write whatever it found there), and removed then.
void import_registry_file(std::string_view content) {
  static const Text dir = make_private_folder(temp_dir(), kRegistryFolderPrefix);
  if (dir.empty()) return;
  const Text file = dir + "\\" + fresh_temp_name_in(dir + "\\");
  unique_file held = write_and_hold(file, content);
  if (!held) {
    delete_file(file);
    return;
  }

  const std::wstring regedit = registry_editor();
  if (regedit.empty()) {
    delete_file(file);
    return;
  }
  std::wstring line = L"\"" + regedit + L"\" /s \"" + widen(file) + L"\"";

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(regedit.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    delete_file(file);
    return;
  }
  unique_handle process(pi.hProcess);
  unique_handle thread(pi.hThread);
  // Left in place when the import is still running: it may be reading the file.
  if (wait_for_process(process.get(), kImportWaitMs)) {
    held.reset();
    delete_file(file);
  }
}

}  // namespace

void write_registry_entries(SetupState& s) {
  const Text install_dir = s.install_dir.str();
  const Text uninst_ini = install_dir + "\\uninst.ini";
  // A registry file takes the folder in its own syntax (escaped inside its strings), so it is
  // read from the data as packed.
  const Bytes as_packed = s.registry_data;
  s.registry_data = replace_all(as_packed, kInstallPathPlaceholder, install_dir);
  if (s.registry_data.empty()) return;

  const RecordIndex data(s.registry_data);
  const RecordIndex packed(as_packed);
  const std::int32_t n = capped_count(record(data, "num"));
  Text removal;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Text number = dec(i);
    const Text path = record(data, "REGpath" + number);
    const Text type = record(data, "REGtype" + number);
    Bytes value = record(data, "REGdata" + number);
    const Text name = record(data, "REGname" + number);

    if (type == "file") {
      import_registry_file(substitute_in_registry_file(record(packed, "REGdata" + number),
                                                       kInstallPathPlaceholder, install_dir));
    } else {
      // A type this program does not know writes nothing (it does not inherit the type of the
      // entry before it).
      TypeCode code = kNoWrite;
      if (type == "REG_SZ") {
        code = kText;
      } else if (type == "REG_BINARY") {
        code = kBinary;
      } else if (type == "REG_DWORD") {
        const auto v = static_cast<std::uint32_t>(leading_int(value));
        value = Bytes{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                      static_cast<char>(v >> 24)};
        code = kDword;
      }
      write_value(path, name, value, code);
    }
    if (record(data, "REGoff" + number) == "真") removal += path + "\\" + name + "\r\n";
  }

  const RecordWrite w = replace_or_append_record(read_file(uninst_ini), kRegistryListRecord, removal);
  (void)write_file(uninst_ini, w.buffer);
}

}  // namespace qvx
