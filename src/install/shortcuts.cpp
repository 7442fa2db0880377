// Shortcut files through IShellLinkW + IPersistFile, and the taskbar pin through the shell's
// own verbs (Shell.Application).
#include "install/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shldisp.h>
#include <shlobj.h>

#include "core/config_names.h"
#include "core/shortcut_rules.h"
#include "install/progress.h"
#include "platform/files.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "startup/archiver_client.h"

namespace qvx {
namespace {

inline constexpr std::string_view kUninstallerTarget = config_names::kUninstallerPlaceholder;
inline constexpr std::string_view kUninstallerFile = "uninst.exe";
// Shell32's string resources holding the shell's own verb texts.
constexpr UINT kPinToTaskbarText = 5386;
constexpr UINT kUnpinFromTaskbarText = 5387;

struct BstrTraits {
  using type = BSTR;
  static type invalid() { return nullptr; }
  static void close(type b) { SysFreeString(b); }
};
using unique_bstr = unique_resource<BstrTraits>;

unique_bstr make_bstr(std::string_view gbk) { return unique_bstr(SysAllocString(widen(gbk).c_str())); }

// A shell folder with its trailing backslash; empty when the system cannot say. The folder is
// neither created nor required to exist: a fresh profile may not have its Programs folder yet,
// and the comparisons with the shortcut locations need its path all the same.
Text shell_folder_path(int csidl) {
  wchar_t buf[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr,
                              SHGFP_TYPE_CURRENT, buf))) {
    return {};
  }
  Text t = narrow(buf);
  if (!t.empty() && !ends_with_char(t, '\\')) t.push_back('\\');
  return t;
}

// Removes the directories below dir that hold no file anywhere, then dir itself when it is
// empty by then. Files are never deleted: a program group may hold a subfolder of shortcuts that
// some other installation put there.
void remove_empty_directories(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (find) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        remove_empty_directories(dir + L"\\" + name);
      }
    } while (FindNextFileW(find.get(), &fd));
  }
  find.reset();
  RemoveDirectoryW(dir.c_str());
}

Text shell_verb_text(bool pin) {
  // Shell32 is loaded already (the program imports it); no search for the file is needed.
  HMODULE shell32 = GetModuleHandleW(L"shell32.dll");
  wchar_t buf[256] = {};
  if (!shell32 || LoadStringW(shell32, pin ? kPinToTaskbarText : kUnpinFromTaskbarText, buf,
                              static_cast<int>(std::size(buf))) <= 0) {
    return {};
  }
  return narrow(buf);
}

}  // namespace

bool create_shortcut_file(Text& link, const Text& target, const Text& arguments, const Text& icon,
                          int window_style, const Text& description, const Text& hotkey) {
  if (ifind_ascii(link, ".lnk") == Text::npos) link += ".lnk";
  if (file_exists(link)) delete_file(link);

  const std::vector<Text> parts = split_chars(target, '\\');
  if (parts.size() < 2) return false;
  Text working_dir;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) working_dir += parts[i] + "\\";

  com_init com;
  com_ptr<IShellLinkW> shell_link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              shell_link.put_void()))) {
    return false;
  }
  if (FAILED(shell_link->SetPath(widen(target).c_str()))) return false;
  // The remaining properties are best effort, in the order shortcut files have always been
  // filled: a property the system refuses leaves the shortcut usable.
  shell_link->SetWorkingDirectory(widen(working_dir).c_str());
  shell_link->SetIconLocation(widen(icon).c_str(), 0);
  shell_link->SetShowCmd(window_style == 0 ? SW_SHOWNORMAL : window_style);
  shell_link->SetDescription(widen(description).c_str());
  shell_link->SetArguments(widen(arguments).c_str());
  if (const std::uint16_t key = parse_hotkey(hotkey); key != 0) shell_link->SetHotkey(key);

  com_ptr<IPersistFile> file = shell_link.as<IPersistFile>();
  return file && SUCCEEDED(file->Save(widen(link).c_str(), TRUE));
}

namespace {

// Calls visit(verb, name) for every verb of the shell item folder\file, in the shell's order.
template <typename Visit>
void for_each_item_verb(const Text& folder, const Text& file, Visit visit) {
  com_ptr<IShellDispatch> shell;
  if (FAILED(CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch,
                              shell.put_void()))) {
    return;
  }
  VARIANT dir;
  VariantInit(&dir);
  dir.vt = VT_BSTR;
  dir.bstrVal = SysAllocString(widen(folder).c_str());
  com_ptr<Folder> shell_folder;
  shell->NameSpace(dir, shell_folder.put());
  VariantClear(&dir);
  if (!shell_folder) return;

  com_ptr<FolderItem> item;
  if (unique_bstr name = make_bstr(file); name) shell_folder->ParseName(name.get(), item.put());
  if (!item) return;
  com_ptr<FolderItemVerbs> verbs;
  item->Verbs(verbs.put());
  if (!verbs) return;

  long count = 0;
  verbs->get_Count(&count);
  for (long i = 0; i < count; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    com_ptr<FolderItemVerb> verb;
    unique_bstr name;
    if (FAILED(verbs->Item(index, verb.put())) || !verb || FAILED(verb->get_Name(name.put())) ||
        !name) {
      continue;
    }
    visit(*verb.get(), std::wstring_view(name.get(), SysStringLen(name.get())));
  }
}

}  // namespace

int invoke_item_verb(const Text& folder, const Text& file, const Text& verb_name) {
  if (verb_name.empty()) return 0;
  com_init com;
  const std::wstring wanted = widen(verb_name);
  int invoked = 0;
  // Every verb of that name is invoked; the walk does not stop at the first.
  for_each_item_verb(folder, file, [&](FolderItemVerb& verb, std::wstring_view name) {
    if (name != wanted) return;
    verb.DoIt();
    ++invoked;
  });
  return invoked;
}

std::vector<Text> item_verb_names(const Text& folder, const Text& file) {
  com_init com;
  std::vector<Text> names;
  for_each_item_verb(folder, file,
                     [&](FolderItemVerb&, std::wstring_view name) { names.push_back(narrow(name)); });
  return names;
}

void taskbar_pin(const Text& folder, const Text& file, bool pin) {
  // Where the shell offers no such verb (its text is missing), nothing is compared: an empty
  // text would match the nameless separator entries of the verb list.
  invoke_item_verb(folder, file, shell_verb_text(pin));
}

void create_shortcuts(SetupState& s, const std::array<int, 3>& tree_options) {
  const ShortcutOptions options = shortcut_options(s.template_shortcut_choice.str(), tree_options);
  const Text install_dir = s.install_dir.str();
  if (options[2] == 1 && !s.main_program.empty()) taskbar_pin(install_dir, s.main_program, true);

  const Text programs = shell_folder_path(CSIDL_PROGRAMS);
  const Text group = programs + s.product_name;
  const ShortcutFolders folders{normalise_path(shell_folder_path(CSIDL_DESKTOPDIRECTORY)),
                                normalise_path(group), normalise_path(quick_launch_folder())};

  for (ShortcutRecord& r : s.shortcut_list) {
    const bool to_uninstaller = r.target == kUninstallerTarget && s.make_uninstaller == 1;
    for (const Text& location : split(r.location, "，")) {
      Text link = shortcut_link_path(location, r.name, folders, options);
      // The folder is made even where no shortcut goes; the program group is tidied below.
      create_directory_path(normalise_path(location));
      if (link.empty()) continue;
      const Text icon = r.icon.empty() ? Text() : install_dir + "\\" + r.icon;

      if (to_uninstaller) {
        // The uninstaller is written later: its shortcut is made now at every allowed location,
        // without checking for the file, and the record names the real file from here on.
        r.target = kUninstallerFile;
        (void)create_shortcut_file(link, install_dir + "\\" + Text(kUninstallerFile), r.command_line, icon, 0,
                                   r.description, {});
        continue;
      }
      const Text target = install_dir + "\\" + r.target;
      if (!file_exists(target)) continue;
      progress_line("创建快捷方式: " + link);
      (void)create_shortcut_file(link, target, r.command_line, icon, 0, r.description, {});
    }
  }

  // A program group that received no shortcut is removed again. Only a folder directly inside
  // the start menu's Programs is tidied: with an empty product name (or one that climbs out with
  // "\" or "..") the group would be Programs itself or a folder around it, which is never touched.
  const bool group_is_own_folder = !programs.empty() && !s.product_name.empty() &&
                                   split_chars(s.product_name, '\\').size() == 1 &&
                                   s.product_name != "." && s.product_name != "..";
  if (group_is_own_folder && directory_exists(normalise_path(group)) &&
      !directory_has_files(normalise_path(group))) {
    remove_empty_directories(widen(normalise_path(group)));
  }
}

}  // namespace qvx
