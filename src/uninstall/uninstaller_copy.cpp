#include "uninstall/uninstaller_copy.h"

#include <windows.h>

#include "core/ini.h"
#include "core/variable_substitution.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/text_convert.h"
#include "startup/configuration.h"
#include "uninstall/uninstall_record.h"

namespace qvx {

namespace {

// An uninstaller directory is named after its product and then a fresh temporary name, so each
// first start has one of its own and a folder of the product's bare name is never touched.
constexpr std::string_view kTempNameJoin = "-";
constexpr std::string_view kTempNameEnd = ".tmp";
// Fresh names are tried this often before the first start gives up: another program may take a
// name between the choice and the creation.
constexpr int kTempDirAttempts = 16;

Text temp_dir_prefix(std::string_view product_name) {
  const Text temp = temp_dir();
  return temp.empty() ? Text() : temp + Text(product_name) + Text(kTempNameJoin);
}

}  // namespace

Text make_uninstaller_temp_dir(std::string_view product_name) {
  if (!is_usable_product_name(product_name)) return {};
  const Text prefix = temp_dir_prefix(product_name);
  if (prefix.empty()) return {};
  for (int attempt = 0; attempt < kTempDirAttempts; ++attempt) {
    const Text dir = prefix + fresh_temp_name_in(prefix);
    // Only a directory made here and now: one that exists already belongs to someone else.
    if (CreateDirectoryW(widen(dir).c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

bool is_uninstaller_temp_dir(std::string_view dir, std::string_view product_name) {
  if (!is_usable_product_name(product_name)) return false;
  const Text prefix = temp_dir_prefix(product_name);
  if (prefix.empty() || dir.size() <= prefix.size() || !iequals_ascii(dir.substr(0, prefix.size()), prefix)) {
    return false;
  }
  const std::string_view name = dir.substr(prefix.size());
  if (!name.ends_with(kTempNameEnd)) return false;
  const std::string_view hex = name.substr(0, name.size() - kTempNameEnd.size());
  return !hex.empty() && hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool remove_uninstaller_temp_dir(const SetupState& s) {
  if (s.config_dir.empty()) return false;
  const Text dir = s.config_dir.substr(0, s.config_dir.size() - 1);
  if (!is_uninstaller_temp_dir(dir, s.product_name)) return false;
  const bool removed = remove_tree(dir);
  // The copy that runs from the directory keeps its own file; an administrator's run at least
  // has the system remove it at the next start.
  const Text own = exe_path();
  if (!removed && iequals_ascii(exe_dir(), dir) && file_exists(own)) {
    MoveFileExW(widen(own).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(widen(dir).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  return removed;
}

Bytes own_uninstall_data() {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(kUninstallDataId), widen(kUninstallDataType).c_str());
  if (!res) return {};
  HGLOBAL data = LoadResource(nullptr, res);
  const void* bytes = data ? LockResource(data) : nullptr;
  return bytes ? Bytes(static_cast<const char*>(bytes), SizeofResource(nullptr, res)) : Bytes();
}

int write_uninstall_data_files(const Text& dir, std::string_view uninstall_data) {
  const std::vector<Text> pieces = split(uninstall_data, kUninstallDataSeparator);
  int written = 0;
  for (std::size_t i = 0; i < std::size(kUninstallDataFiles); ++i) {
    const Text path = dir + Text(kUninstallDataFiles[i]);
    if (i < pieces.size()) {
      if (write_file(path, pieces[i])) ++written;
    } else {
      delete_file(path);
    }
  }
  return written;
}

Text uninstaller_copy_command_line(std::string_view copy, std::string_view recorded_dir,
                                   std::string_view own_dir, std::string_view extra) {
  // The copy's path is quoted too: a temporary directory below a user name with a blank, or a
  // product name with one, would otherwise be cut there and every argument after it would move
  // by one.
  Text line = "\"" + Text(copy) + "\" \"" + Text(recorded_dir) + "\" \"" + Text(own_dir) + "\" " +
              Text(kCopyMarkerArgument);
  if (!extra.empty()) line += " " + Text(extra);
  return line;
}

unique_handle start_uninstaller_copy(SetupState& s, const Text& own_program, std::string_view uninstall_data,
                                     std::string_view extra, bool inherit_handles) {
  const std::size_t slash = rfind_char(own_program, '\\');
  const Text own_dir = slash == Text::npos ? Text() : own_program.substr(0, slash);
  const Bytes record = read_file(own_dir + "\\uninst.ini");
  const Text recorded_dir = ini::get_value(record, kUninstallSection, "卸载路径");
  s.product_name = ini::get_value(record, kUninstallSection, "软件名称");
  // A directory of this run's own: nothing an earlier run left is loaded or started, and
  // nothing another program keeps in the temporary folder is removed.
  const Text dir = make_uninstaller_temp_dir(s.product_name);
  if (dir.empty()) return {};
  s.config_dir = dir + "\\";
  write_uninstall_data_files(s.config_dir, uninstall_data);
  substitute_configuration_variables(s);

  const Text copy = dir + "\\" + s.product_name + ".exe";
  const Bytes image = read_file(own_program);
  if (image.empty() || !write_file(copy, image)) {
    remove_uninstaller_temp_dir(s);
    return {};
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring application = widen(copy);
  std::wstring line = widen(uninstaller_copy_command_line(copy, recorded_dir, own_dir, extra));
  // The copy works in its own directory: a working directory inside the installation would keep
  // that directory from being removed.
  const std::wstring work = widen(temp_dir());
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, inherit_handles, 0, nullptr, work.c_str(),
                      &si, &pi)) {
    remove_uninstaller_temp_dir(s);
    return {};
  }
  CloseHandle(pi.hThread);
  return unique_handle(pi.hProcess);
}

}  // namespace qvx
