#include "uninstall/procedure.h"

#include <shlobj.h>

#include <algorithm>

#include "core/contained_path.h"
#include "core/config_limits.h"
#include "core/ini.h"
#include "core/dll_args.h"
#include "core/keyed_records.h"
#include "core/registry_path.h"
#include "install/dll_calls.h"
#include "install/progress.h"
#include "install/run_programs.h"
#include "install/shortcuts.h"
#include "platform/contained_delete.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/run_log.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "startup/path_variables.h"
#include "uninstall/recorded_lists.h"
#include "uninstall/uninstall_record.h"

namespace qvx {
namespace {

// The root keys in the order of their names in kRegistryRootNames.
const HKEY kRootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER,
                          HKEY_LOCAL_MACHINE, HKEY_USERS};

void item(const UninstallUi& ui, std::string_view text) {
  if (ui.plain_item) ui.plain_item(text);
}

// Deletes one recorded entry inside root, showing its line; an entry that lies elsewhere is
// skipped and named, and one that is there but cannot be deleted (in use, access denied) stays
// with the system's reason. A file already gone is no failure.
void delete_recorded(const Text& path, const Text& root) {
  unsigned long error = 0;
  switch (delete_contained_file(path, root, &error)) {
    case ContainedDelete::deleted:
    case ContainedDelete::missing:
      progress_line("删除文件: " + path);
      return;
    case ContainedDelete::refused:
      progress_line("跳过文件: " + path + " (不在安装目录内)");
      return;
    case ContainedDelete::failed:
      progress_line("删除文件: " + path);
      progress_line("无法删除文件: " + path + " (" + system_error_text(error) + ")");
      return;
  }
}

// The folders whose shortcut files an installation can have made: the desktops, the start
// menus with their program groups and the quick-launch folder, of this user and of all users,
// the install folder itself, and the folders the installation recorded in the product key
// (`recorded`, "|"-separated). Each canonical; folders the system does not report, and drive
// roots, are left out.
std::vector<Text> shortcut_roots(const Text& install_root, const Text& recorded) {
  std::vector<Text> roots = {install_root};
  for (const Text& folder : split(recorded, "|")) roots.push_back(system_canonical_path(folder));
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU}) {
    wchar_t buf[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE)) roots.push_back(system_canonical_path(narrow(buf)));
  }
  roots.push_back(system_canonical_path(quick_launch_folder()));
  std::erase_if(roots, [](const Text& r) { return r.empty() || r.size() <= 3; });
  return roots;
}

// A recorded shortcut is deleted only as a ".lnk" file inside one of the shortcut folders.
void delete_recorded_shortcut(const Text& entry, const std::vector<Text>& roots) {
  const Text c = system_canonical_path(entry);
  const auto root = std::find_if(roots.begin(), roots.end(), [&](const Text& r) { return is_inside(c, r); });
  if (c.empty() || !is_link_file_name(c) || root == roots.end()) {
    progress_line("跳过文件: " + entry + " (不是快捷方式目录中的快捷方式)");
    return;
  }
  delete_recorded(entry, *root);
}


void run_uninstall_commands(const Bytes& record, const Text& dir) {
  const ini::Table table(record);
  const int n = capped_count(table.get(kUninstallRunSection, kRunCountKey));
  for (int i = 1; i <= n; ++i) {
    const Text k = dec(i);
    const Text external = table.get(kUninstallRunSection, Text(kRunExternalKey) + k);
    const Text command = table.get(kUninstallRunSection, Text(kRunFileKey) + k);
    // A missing entry would make the bare install folder the command: nothing to run.
    if (command.empty()) continue;
    const bool hidden = table.get(kUninstallRunSection, Text(kRunHiddenKey) + k) == "真";
    const bool wait = table.get(kUninstallRunSection, Text(kRunWaitKey) + k) == "真";
    // An external command is handed over as written, as at installation: enclosing it in quotes
    // as a whole made "program arguments" one program name that never exists.
    const Text line = external == "真" ? command : "\"" + dir + "\"\\" + command;
    launch_command(line, wait, hidden);
  }
}

}  // namespace

Text uninstall_directory(const SetupState& s) {
  return s.uninstall_args.size() >= 2 ? normalise_path(s.uninstall_args[1]) : Text();
}

namespace {

// The system's shared folders, canonical, found once: the shell's known folders, and the
// program and common-files folders of both registry views (a 32-bit uninstaller on 64-bit
// Windows is otherwise told only of "Program Files (x86)").
const std::vector<Text>& shared_folders() {
  static const std::vector<Text> folders = [] {
    std::vector<Text> out;
    static const int kShared[] = {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES,
                                  CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
                                  CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAMS,
                                  CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, CSIDL_APPDATA,
                                  CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS,
                                  CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_FONTS};
    for (int csidl : kShared) {
      wchar_t buf[MAX_PATH + 1] = {};
      if (SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE)) out.push_back(system_canonical_path(narrow(buf)));
    }
    static const char* const kValues[] = {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir",
                                          "CommonFilesDir", "CommonFilesDir (x86)", "CommonW6432Dir"};
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      for (const char* value : kValues) {
        out.push_back(system_canonical_path(
            registry_get_text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", value, view)));
      }
    }
    out.push_back(system_canonical_path(temp_dir()));
    std::erase_if(out, [](const Text& f) { return f.empty(); });
    return out;
  }();
  return folders;
}

}  // namespace

bool is_protected_folder(const Text& path) {
  const Text p = system_canonical_path(path);
  if (p.size() <= 3) return true;  // refused, or a drive root
  // The folder itself, and every folder that holds one of them ("C:\Users" holds the profiles).
  return std::any_of(shared_folders().begin(), shared_folders().end(),
                     [&](const Text& f) { return iequals_ascii(f, p) || is_inside(f, p); });
}

std::vector<Text> apply_skip_list(const std::vector<Text>& files, const std::vector<Text>& skip,
                                  const Text& dir) {
  struct Keep {
    Text path;
    bool directory;
  };
  std::vector<Keep> keeps;
  for (const Text& entry : skip) {
    const Text p = dir + "\\" + entry;
    keeps.push_back(directory_exists(p) ? Keep{fold_path_case(normalise_path(p)), true}
                                        : Keep{normalise_path(p), false});
  }
  std::vector<Text> out;
  for (const Text& f : files) {
    const Text nf = normalise_path(f);
    const bool kept = std::any_of(keeps.begin(), keeps.end(), [&](const Keep& k) {
      return k.directory ? contains(fold_path_case(nf), k.path) : nf == k.path;
    });
    if (!kept) out.push_back(f);
  }
  return out;
}

bool remove_registry_item(HKEY root, std::string_view path) {
  const std::size_t slash = rfind_char(path, '\\');
  const std::string_view key = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (registry_delete_value(root, key, name)) return true;
  return registry_delete_key(root, path);
}

std::vector<Text> directory_walk(const Text& dir) {
  std::vector<Text> results;
  if (dir.find(':') == Text::npos) return results;
  std::function<void(const Text&)> walk = [&](const Text& d) {
    const Text base = ends_with_char(d, '\\') ? d : d + "\\";
    WIN32_FIND_DATAW fd;
    unique_find find(FindFirstFileW(widen(base + "*.*").c_str(), &fd));
    if (!find) return;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      const Text name = narrow(fd.cFileName);
      if (name == "." || name == "..") continue;
      const Text x = base + name;
      // A directory link is listed, never entered: what it points at is not ours.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) walk(x);
      results.push_back(x);
    } while (FindNextFileW(find.get(), &fd));
  };
  walk(dir);
  return results;
}

void remove_empty_directories(SetupState& s, const Text& dir) {
  // Children first; never a shared system folder, not even an empty one that happens to lie
  // inside the install directory.
  if (is_protected_folder(dir)) return;
  s.search_results = directory_walk(dir);
  for (const Text& d : s.search_results) {
    if (directory_has_files(d) || is_protected_folder(d)) continue;
    progress_line("删除目录: " + d);
    RemoveDirectoryW(widen(d).c_str());
  }
  if (!directory_has_files(dir)) RemoveDirectoryW(widen(dir).c_str());
}

UninstallOutcome run_uninstall(SetupState& s, const UninstallUi& ui) {
  const Text dir = uninstall_directory(s);
  // Paths built from the product name must name the product's own folders and key.
  const Text& product = s.product_name;
  // Every deletion is checked against the install folder as the system resolves it; a folder
  // shared with everything else (a drive root, the system's own folders) is no install folder.
  const Text root = system_canonical_path(dir);
  if (!is_usable_product_name(product) || root.empty() || is_protected_folder(root)) return UninstallOutcome::refused;
  if (any_veto(notify_dlls(s, notice::uninstall(1)))) return UninstallOutcome::vetoed;
  item(ui, "正在获取所需要的卸载程序中");

  const Text record_path = dir + "\\uninst.ini";
  const Bytes record = read_file(record_path);
  const Text recorded_dir = s.uninstall_args.empty() ? Text() : s.uninstall_args[0];
  s.uninstall_file_list = apply_skip_list(
      files_of_installation(recorded_file_list(record), dir, recorded_dir, [](const Text& f) { return file_exists(f); }),
      s.uninstall_skip_list, dir);
  s.uninstall_registry_list = recorded_registry_list(record);
  if (ui.running) ui.running();

  run_uninstall_commands(record, dir);

  // 1-5: the taskbar pin, the product's own shortcuts and its key.
  const Text key = product_key(product);
  const Text icon = registry_get_text(HKEY_LOCAL_MACHINE, key, "DisplayIcon");
  // Read before the key goes: the shortcut step needs it.
  const Text recorded_link_folders = registry_get_text(HKEY_LOCAL_MACHINE, key, kShortcutFoldersValue);
  const std::size_t slash = rfind_char(icon, '\\');
  taskbar_pin(dir, slash == Text::npos ? icon : icon.substr(slash + 1), false);
  const Text quick = quick_launch_folder() + "\\" + product + ".lnk";
  progress_line("删除文件: " + quick);
  const Text desktop_link = special_folder(3) + product + ".lnk";
  delete_file(desktop_link);
  progress_line("删除文件: " + desktop_link);
  remove_registry_item(HKEY_LOCAL_MACHINE, key);
  progress_line("删除注册项: " + key);
  delete_file(quick);

  // 6: the recorded shortcut files.
  const std::vector<Text> shortcuts = recorded_shortcut_list(record);
  s.uninstall_shortcut_files.insert(s.uninstall_shortcut_files.end(), shortcuts.begin(), shortcuts.end());
  const std::vector<Text> link_roots = shortcut_roots(root, recorded_link_folders);
  for (const Text& f : s.uninstall_shortcut_files) delete_recorded_shortcut(f, link_roots);

  // 7: the program groups of this user and of all users.
  const Text programs = special_folder(6);
  for (const Text& group : {programs + product, programs.substr(0, 3) + "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + product}) {
    if (!is_protected_folder(group)) remove_tree(group);
  }

  // 8: the registry entries marked at installation.
  for (const Text& entry : s.uninstall_registry_list) {
    for (std::size_t r = 0; r < kRegistryRootNames.size(); ++r) {
      if (entry.compare(0, kRegistryRootNames[r].size(), kRegistryRootNames[r]) != 0) continue;
      const std::size_t first = entry.find('\\');
      const Text rest = first == Text::npos ? Text() : entry.substr(first + 1);
      progress_line("删除注册项: " + rest);
      remove_registry_item(kRootKeys[r], rest);
      break;
    }
  }

  // 9: the installed files, all inside the directory the uninstaller works on.
  const std::size_t n = s.uninstall_file_list.size();
  for (std::size_t l = 1; l <= n; ++l) {
    if (ui.set_progress) ui.set_progress(static_cast<int>(static_cast<double>(l) / static_cast<double>(n) * 100.0));
    delete_recorded(s.uninstall_file_list[l - 1], root);
  }

  // 10-12: directories left empty.
  item(ui, "获取剩余目录信息");
  remove_empty_directories(s, dir);
  if (ui.set_progress) ui.set_progress(100);
  if (ui.finished) ui.finished();
  notify_dlls(s, notice::uninstall(2));
  return UninstallOutcome::done;
}

}  // namespace qvx
