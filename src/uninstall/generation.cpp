#include "uninstall/generation.h"

#include <windows.h>

#include "core/ini.h"
#include "core/keyed_records.h"
#include "core/pe_image.h"
#include "core/package_blocks.h"
#include "install/progress.h"
#include "install/registry_entries.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/registry.h"
#include "platform/run_log.h"
#include "platform/text_convert.h"
#include "uninstall/program_resources.h"
#include "uninstall/uninstall_record.h"

namespace qvx {

Text recorded_shortcut_files(const ShortcutRecord& r) {
  // The file name follows the rule the shortcut was made by: ".lnk" is added only when the
  // name does not hold it already, so the uninstaller looks for the file that exists.
  const Text file = ifind_ascii(r.name, ".lnk") == Text::npos ? r.name + ".lnk" : r.name;
  Text out;
  for (const Text& dir : split(r.location, "，")) out += normalise_path(dir) + "\\" + file + "，";
  return out;
}

Text recorded_shortcut_folders(const std::vector<ShortcutRecord>& records) {
  Text out;
  for (const ShortcutRecord& r : records) {
    if (!r.remove_at_uninstall) continue;
    for (const Text& dir : split(r.location, "，")) out += (out.empty() ? "" : "|") + normalise_path(dir);
  }
  return out;
}

namespace {

// The first thing that could not be written, as the user is told it (with the system's reason);
// every failure also goes to the log.
class Failures {
 public:
  void note(std::string_view what, std::uint32_t system_error) {
    log_failure(what, system_error);
    if (!first_.empty()) return;
    first_ = Text(what);
    if (system_error) first_ += "\r\n" + system_error_text(system_error);
  }
  bool any() const { return !first_.empty(); }
  const Text& first() const { return first_; }

 private:
  Text first_;
};

[[nodiscard]] bool write_record_section(const SetupState& s, const Text& record_path) {
  Bytes ini = read_file(record_path);
  const Text dir = s.install_dir.str();
  ini = ini::set_value(ini, kUninstallSection, "软件名称", s.product_name);
  ini = ini::set_value(ini, kUninstallSection, "软件版本", s.product_version);
  ini = ini::set_value(ini, kUninstallSection, "卸载路径", dir);
  ini = ini::set_value(ini, kUninstallSection, "快捷方式个数", dec(static_cast<std::int64_t>(s.shortcut_list.size())));
  for (std::size_t i = 0; i < s.shortcut_list.size(); ++i) {
    const ShortcutRecord& r = s.shortcut_list[i];
    if (r.remove_at_uninstall) {
      ini = ini::set_value(ini, kUninstallSection, "快捷方式" + dec(static_cast<std::int64_t>(i + 1)),
                           recorded_shortcut_files(r));
    }
  }
  return write_file(record_path, ini);
}

// Kilobytes of the files named in the log, as Add/Remove Programs shows the size.
std::uint32_t installed_kilobytes(const Text& log) {
  std::uint64_t bytes = 0;
  for (const Text& path : split(log, "\r\n")) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &a) &&
        !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      bytes += (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    }
  }
  return static_cast<std::uint32_t>((bytes + 1023) / 1024);
}

}  // namespace

Text write_uninstaller_from(SetupState& s, const Text& own_program, bool register_product) {
  const Text dir = s.install_dir.str();
  const Text record = dir + "\\uninst.ini";
  const Text uninstaller = dir + "\\uninst.exe";
  const Text key = product_key(s.product_name);
  Failures failures;
  const auto record_failed = [&] { failures.note("无法写入卸载记录 " + record, GetLastError()); };
  bool uninstaller_made = true;
  const auto uninstaller_failed = [&] {
    failures.note("无法写入卸载程序 " + uninstaller, GetLastError());
    uninstaller_made = false;
  };
  // Every write to the product key goes through these, so a failed installation registers
  // nothing; the entry is given up when there is no uninstaller for it to name.
  bool entry = register_product;
  const auto set_text = [&](std::string_view name, const Text& value) {
    if (entry && !registry_set_text(HKEY_LOCAL_MACHINE, key, name, value)) {
      failures.note("无法写入注册表项 HKEY_LOCAL_MACHINE\\" + key + "\\" + Text(name), 0);
    }
  };
  const auto set_binary = [&](std::string_view name, const Bytes& value) {
    if (entry) (void)registry_set_binary(HKEY_LOCAL_MACHINE, key, name, value);
  };
  const auto set_dword = [&](std::string_view name, std::uint32_t value) {
    if (entry) (void)registry_set_dword(HKEY_LOCAL_MACHINE, key, name, value);
  };

  if (!write_record_section(s, record)) record_failed();

  set_text("DisplayIcon", dir + "\\" + s.main_program);
  set_text("banquan", s.company_name);
  set_text("DisplayName", s.product_name + " " + s.product_version);
  set_text("DisplayVersion", s.product_version);
  set_text("UninstallString", uninstaller);
  set_binary("界面小图片", s.header_image);
  set_binary("界面大图片", s.large_image);
  // What Windows and administrators expect of an entry beyond the product's own values.
  set_text("InstallLocation", dir);
  set_text("QuietUninstallString", "\"" + uninstaller + "\" " + Text(kQuietSwitch));
  set_text(kShortcutFoldersValue, recorded_shortcut_folders(s.shortcut_list));
  set_dword("NoModify", 1);
  set_dword("NoRepair", 1);

  progress_line("创建卸载程序 :" + uninstaller);

  // The stub is stored unpacked, so the uninstaller is its image as it stands (less the pointer
  // to a signature that only the setup package carries).
  Bytes image = read_stub_image(own_program);
  clear_certificate_entry(image);
  if (image.empty()) {
    failures.note("无法读取安装程序 " + own_program, 0);
    uninstaller_made = false;
  } else if (!write_file(uninstaller, image)) {
    uninstaller_failed();
  }

  set_text("Publisher", s.company_name);

  const Text icon_dir = temp_dir() + "qvx_dll";
  (void)create_directory(icon_dir);
  const Text icon_file = icon_dir + "\\" + s.product_name + ".ico";
  if (!s.uninstaller_icon.empty() && write_file(icon_file, s.uninstaller_icon)) {
    (void)replace_icon_group(icon_file, uninstaller, "DEFAULT_ICON", 0);
  }
  // The icon file was only the resource updater's input; the folder goes too unless something
  // else (the package's DLLs) lies in it.
  delete_file(icon_file);
  RemoveDirectoryW(widen(icon_dir).c_str());

  write_version_resource(uninstaller, {"卸载程序", s.product_name, "", "", "卸载程序", "", s.product_name, ""});
  // Without its data the uninstaller cannot call the package's DLLs; without its mode tag it
  // would start as a setup package.
  if (uninstaller_made && !add_data_resource(uninstaller, s.uninstall_data, kUninstallDataType, kUninstallDataId)) {
    uninstaller_failed();
  }
  if (uninstaller_made && !append_mode_tag(uninstaller, blocks::kUninstallerTag)) uninstaller_failed();
  // No entry among the installed programs names an uninstaller that is not there.
  if (!uninstaller_made && entry) {
    registry_delete_tree(HKEY_LOCAL_MACHINE, key);
    entry = false;
  }

  if (register_product) write_registry_entries(s);

  s.installed_files_log += record + "\r\n" + uninstaller;
  const Bytes ini = read_file(record);
  if (!write_file(record, replace_or_append_record(ini, kFileListRecord, s.installed_files_log).buffer)) record_failed();
  set_dword("EstimatedSize", installed_kilobytes(s.installed_files_log));
  return failures.first();
}

Text write_uninstaller(SetupState& s) { return write_uninstaller_from(s, exe_path()); }

Text write_uninstaller_files_only(SetupState& s) { return write_uninstaller_from(s, exe_path(), false); }

}  // namespace qvx
