// Shortcut files made by the installation, read back through IShellLinkW.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "install/progress.h"
#include "install/shortcuts.h"
#include "platform/files.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "process_run.h"
#include "startup/path_variables.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using test::ScratchDir;

struct LinkInfo {
  bool loaded = false;
  Text target, arguments, working_dir, icon, description;
  WORD hotkey = 0;
};

LinkInfo read_link(const Text& path) {
  LinkInfo info;
  com_init com;
  com_ptr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.put_void()))) {
    return info;
  }
  com_ptr<IPersistFile> file = link.as<IPersistFile>();
  if (!file || FAILED(file->Load(widen(path).c_str(), STGM_READ))) return info;
  info.loaded = true;
  wchar_t buf[1024];
  int icon_index = 0;
  if (SUCCEEDED(link->GetPath(buf, 1024, nullptr, SLGP_RAWPATH))) info.target = narrow(buf);
  if (SUCCEEDED(link->GetArguments(buf, 1024))) info.arguments = narrow(buf);
  if (SUCCEEDED(link->GetWorkingDirectory(buf, 1024))) info.working_dir = narrow(buf);
  if (SUCCEEDED(link->GetIconLocation(buf, 1024, &icon_index))) info.icon = narrow(buf);
  if (SUCCEEDED(link->GetDescription(buf, 1024))) info.description = narrow(buf);
  link->GetHotkey(&info.hotkey);
  return info;
}

// The shell folder, created when the profile has none yet (a fresh prefix may lack Programs).
Text shell_folder(int csidl) {
  wchar_t buf[MAX_PATH + 1] = {};
  SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buf);
  return normalise_path(narrow(buf));
}

TEST(CreateShortcutFile, PropertiesReadBack) {
  ScratchDir dir("qvx_link 快捷");
  Text link = dir / "示例程序";
  ASSERT_TRUE(write_file(link + ".lnk", "an old file in the way"));
  ASSERT_TRUE(create_shortcut_file(link, "C:\\产品 目录\\bin\\app.exe", "-x \"a b\"",
                                   "C:\\产品 目录\\app.ico", 0, "示例说明", "Ctrl+Alt+Q"));
  EXPECT_EQ(link, dir / "示例程序.lnk");
  const LinkInfo info = read_link(link);
  ASSERT_TRUE(info.loaded);
  EXPECT_EQ(info.target, "C:\\产品 目录\\bin\\app.exe");
  EXPECT_EQ(info.arguments, "-x \"a b\"");
  EXPECT_EQ(info.working_dir, "C:\\产品 目录\\bin\\");
  EXPECT_EQ(info.icon, "C:\\产品 目录\\app.ico");
  EXPECT_EQ(info.description, "示例说明");
  EXPECT_EQ(info.hotkey, (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'Q');
}

TEST(CreateShortcutFile, LnkInAnyCaseIsKeptAndABareTargetMakesNothing) {
  ScratchDir dir("qvx_link_names");
  Text upper = dir / "App.LNK";
  ASSERT_TRUE(create_shortcut_file(upper, "C:\\P\\app.exe", "", "", 0, "", ""));
  EXPECT_EQ(upper, dir / "App.LNK");
  EXPECT_TRUE(file_exists(dir / "App.LNK"));
  EXPECT_FALSE(file_exists(dir / "App.LNK.lnk"));

  Text bare = dir / "bare";
  EXPECT_FALSE(create_shortcut_file(bare, "app.exe", "", "", 0, "", ""));
  EXPECT_FALSE(file_exists(dir / "bare.lnk"));
}

class CreateShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(create_directory(install / "bin"));
    ASSERT_TRUE(write_file(install / "bin\\app.exe", "not really a program"));
    s.install_dir = install.path();
    s.product_name = "QVX测试产品";
    desktop = shell_folder(CSIDL_DESKTOPDIRECTORY);
    group = shell_folder(CSIDL_PROGRAMS) + "\\" + s.product_name;
    // Absolute paths: a failed folder lookup must not turn into a folder of the current drive.
    ASSERT_TRUE(desktop.size() > 3 && desktop[1] == ':') << desktop;
    ASSERT_TRUE(group.size() > 3 && group[1] == ':') << group;
    set_progress_line_sink([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    set_progress_line_sink(nullptr);
    for (const Text& f : made) delete_file(f);
    remove_tree(group);
  }

  ShortcutRecord& add(const Text& name, const Text& target, const Text& location) {
    ShortcutRecord r;
    r.name = name;
    r.target = target;
    r.location = location;
    r.command_line = "--start";
    r.icon = "bin\\app.exe";
    r.description = "说明";
    s.shortcut_list.push_back(r);
    return s.shortcut_list.back();
  }
  // A shortcut the test expects (or fears) outside its scratch folders, removed afterwards.
  Text outside(const Text& path) {
    made.push_back(path);
    return path;
  }

  ScratchDir install{"qvx_shortcut_install"};
  ScratchDir other{"qvx_shortcut_other"};
  SetupState s;
  Text desktop, group;
  std::vector<Text> lines;
  std::vector<Text> made;
};

TEST_F(CreateShortcutsTest, DesktopOffLeavesOnlyTheOtherFolder) {
  // The other folder is written with a trailing backslash: one backslash before the name.
  add("示例", "bin\\app.exe", desktop + "\\，" + other.path() + "\\");
  const Text on_desktop = outside(desktop + "\\示例.lnk");
  create_shortcuts(s, {0, 1, 0});

  EXPECT_FALSE(file_exists(on_desktop));
  EXPECT_EQ(lines, std::vector<Text>{"创建快捷方式: " + other.path() + "\\示例"});
  const LinkInfo info = read_link(other / "示例.lnk");
  ASSERT_TRUE(info.loaded);
  EXPECT_EQ(info.target, install.path() + "\\bin\\app.exe");
  EXPECT_EQ(info.arguments, "--start");
  EXPECT_EQ(info.working_dir, install.path() + "\\bin\\");
  EXPECT_EQ(info.icon, install.path() + "\\bin\\app.exe");
  EXPECT_EQ(info.description, "说明");
}

TEST_F(CreateShortcutsTest, TemplateChoiceOverridesTheTree) {
  add("模板", "bin\\app.exe", desktop + "，" + group);
  const Text on_desktop = outside(desktop + "\\模板.lnk");
  s.template_shortcut_choice = "1";  // desktop on, start-menu group and quick launch off
  create_shortcuts(s, {0, 1, 1});
  EXPECT_TRUE(read_link(on_desktop).loaded);
  EXPECT_FALSE(file_exists(group + "\\模板.lnk"));
  // The group was made for the record and, holding nothing, removed again.
  EXPECT_FALSE(directory_exists(group));
}

TEST_F(CreateShortcutsTest, StartMenuOptionHoldsBeforeTheProgramsFolderExists) {
  // A fresh profile may have no Programs folder yet; its path must still be recognised.
  const Text programs = shell_folder(CSIDL_PROGRAMS);
  const Text aside = programs + ".qvx_aside";
  ASSERT_TRUE(MoveFileW(widen(programs).c_str(), widen(aside).c_str()));
  add("模板", "bin\\app.exe", group);
  create_shortcuts(s, {1, 0, 1});
  const bool link_made = file_exists(group + "\\模板.lnk");
  const bool group_left = directory_exists(group);
  remove_tree(programs);  // made by the run for the record's folder
  ASSERT_TRUE(MoveFileW(widen(aside).c_str(), widen(programs).c_str()));
  EXPECT_FALSE(link_made);
  EXPECT_FALSE(group_left);
}

TEST_F(CreateShortcutsTest, ProgramGroupKeptWhenItReceivesAShortcut) {
  add("组", "bin\\app.exe", group);
  create_shortcuts(s, {0, 1, 0});
  EXPECT_TRUE(read_link(group + "\\组.lnk").loaded);
  EXPECT_EQ(lines, std::vector<Text>{"创建快捷方式: " + group + "\\组"});
}

TEST_F(CreateShortcutsTest, EmptyGroupCleanUpNeverDeletesFilesInSubfolders) {
  ASSERT_TRUE(create_directory(group));
  ASSERT_TRUE(create_directory(group + "\\Empty"));
  ASSERT_TRUE(create_directory(group + "\\Tools"));
  ASSERT_TRUE(write_file(group + "\\Tools\\keep.lnk", "someone else's"));
  add("组", "bin\\app.exe", group);
  create_shortcuts(s, {1, 0, 1});
  EXPECT_FALSE(file_exists(group + "\\组.lnk"));
  EXPECT_FALSE(directory_exists(group + "\\Empty"));
  EXPECT_TRUE(file_exists(group + "\\Tools\\keep.lnk"));
}

TEST_F(CreateShortcutsTest, WithoutProductNameTheProgramsFolderIsNeverTidied) {
  // The group would be the start menu's Programs folder itself, which holds no file here.
  const Text probe = shell_folder(CSIDL_PROGRAMS) + "\\qvx_empty_probe";
  ASSERT_TRUE(create_directory(probe));
  for (const char* name : {"", "..", "a\\.."}) {
    s.product_name = name;
    create_shortcuts(s, {1, 0, 1});
    EXPECT_TRUE(directory_exists(probe)) << "product name \"" << name << "\"";
  }
  RemoveDirectoryW(widen(probe).c_str());
}

TEST_F(CreateShortcutsTest, UninstallerTargetAtEveryAllowedLocation) {
  // The desktop, between the two other folders, is not allowed.
  ShortcutRecord& r = add("卸载", "%Uninst.exe%", other.path() + "，" + desktop + "，" + other.path() + "\\second");
  const Text on_desktop = outside(desktop + "\\卸载.lnk");
  s.make_uninstaller = 0;
  create_shortcuts(s, {0, 1, 1});
  EXPECT_FALSE(file_exists(other / "卸载.lnk"));
  EXPECT_FALSE(file_exists(other / "second\\卸载.lnk"));
  EXPECT_EQ(r.target, "%Uninst.exe%");

  s.make_uninstaller = 1;
  create_shortcuts(s, {0, 1, 1});
  // Made at once, before uninst.exe exists, at each allowed location; no progress line for them.
  for (const Text& link : {other / "卸载.lnk", other / "second\\卸载.lnk"}) {
    const LinkInfo info = read_link(link);
    ASSERT_TRUE(info.loaded) << link;
    EXPECT_EQ(info.target, install.path() + "\\uninst.exe");
    EXPECT_EQ(info.arguments, "--start");
  }
  EXPECT_FALSE(file_exists(on_desktop));
  EXPECT_EQ(s.shortcut_list[0].target, "uninst.exe");
  EXPECT_TRUE(lines.empty());
}

TEST_F(CreateShortcutsTest, MissingTargetMakesNothing) {
  add("缺", "bin\\missing.exe", other.path());
  create_shortcuts(s, {1, 1, 1});
  EXPECT_FALSE(file_exists(other / "缺.lnk"));
  EXPECT_TRUE(lines.empty());
}

TEST_F(CreateShortcutsTest, QuickLaunchWithoutMainProgramStillMakesItsShortcuts) {
  const Text quick = quick_launch_folder();
  add("快速", "bin\\app.exe", quick);
  const Text link = outside(quick + "\\快速.lnk");
  create_shortcuts(s, {0, 0, 1});
  EXPECT_TRUE(read_link(link).loaded);

  delete_file(link);
  create_shortcuts(s, {1, 1, 0});
  EXPECT_FALSE(file_exists(link));
}

// Set by the test below for its copy of this program, which Wine tells it is Windows 7.
constexpr wchar_t kExpectVersion6[] = L"QVX_EXPECT_WINDOWS_VERSION_6";

TEST_F(CreateShortcutsTest, TheQuickLaunchVariableNamesTheFolderTheOptionGoverns) {
  if (GetEnvironmentVariableW(kExpectVersion6, nullptr, 0) != 0) {
    ASSERT_EQ(windows_major_version(), 6);
  }
  // A packager places the shortcut with %QuickLaunch%; unticking quick launch keeps it out.
  const Text quick = resolve_variable(s, "%QuickLaunch%", "");
  EXPECT_EQ(quick, quick_launch_folder());
  add("快速变量", "bin\\app.exe", quick);
  const Text link = outside(quick + "\\快速变量.lnk");
  create_shortcuts(s, {1, 1, 0});
  EXPECT_FALSE(file_exists(link));
  create_shortcuts(s, {0, 0, 1});
  EXPECT_TRUE(file_exists(link));
}

// Windows 7 and 8.1 report version 6 and have the AppData form of the folder, where the variable
// once took the older form while the option governs the AppData one. Wine reports Windows 7 to a
// program its AppDefaults name so: a copy of this program under such a name runs the test above.
TEST(QuickLaunchFolder, TheVariableNamesTheFolderTheOptionGovernsOnAVersion6System) {
  wchar_t profile[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableW(L"userprofile", profile, MAX_PATH), 0u);
  const Text roaming = narrow(profile) + "\\AppData\\Roaming\\Microsoft";
  std::vector<Text> made_here;
  for (const Text& d : {roaming, roaming + "\\Internet Explorer", roaming + "\\Internet Explorer\\Quick Launch"}) {
    if (directory_exists(d)) continue;
    ASSERT_TRUE(create_directory(d)) << d;
    made_here.push_back(d);
  }
  const std::wstring name = L"qvx_reports_windows7.exe";
  const std::wstring copy = widen(exe_dir()) + L"\\" + name;
  wchar_t self[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
  const std::wstring key = L"Software\\Wine\\AppDefaults\\" + name;
  unique_hkey app;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, app.put(), nullptr),
            ERROR_SUCCESS);
  const wchar_t version[] = L"win7";
  RegSetValueExW(app.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
  app.reset();

  SetEnvironmentVariableW(kExpectVersion6, L"1");
  const test::ProcessResult r = test::run_process(
      "\"" + narrow(copy) + "\" --gtest_filter=CreateShortcutsTest.TheQuickLaunchVariableNamesTheFolderTheOptionGoverns");
  SetEnvironmentVariableW(kExpectVersion6, nullptr);
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  DeleteFileW(copy.c_str());

  for (auto d = made_here.rbegin(); d != made_here.rend(); ++d) RemoveDirectoryW(widen(*d).c_str());

  EXPECT_EQ(r.exit_code, 0u) << r.output;
  EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
}

TEST(QuickLaunchFolder, TheAppDataFormOnlyWhenItIsADirectory) {
  test::ScratchDir profile("qvx_profile 用户");
  wchar_t saved[MAX_PATH] = {};
  GetEnvironmentVariableW(L"userprofile", saved, MAX_PATH);
  ASSERT_TRUE(SetEnvironmentVariableW(L"userprofile", widen(profile.path()).c_str()));
  const Text roaming = profile / "AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
  const Text older = profile / "Application Data\\Microsoft\\Internet Explorer\\Quick Launch";

  const Text without_folder = quick_launch_folder();
  for (const char* d : {"AppData", "AppData\\Roaming", "AppData\\Roaming\\Microsoft",
                        "AppData\\Roaming\\Microsoft\\Internet Explorer"}) {
    EXPECT_TRUE(create_directory(profile / d)) << d;
  }
  EXPECT_TRUE(write_file(roaming, "a file of that name is no folder"));
  const Text with_a_file = quick_launch_folder();
  EXPECT_TRUE(delete_file(roaming));
  EXPECT_TRUE(create_directory(roaming));
  const Text with_the_folder = quick_launch_folder();
  SetEnvironmentVariableW(L"userprofile", saved);

  EXPECT_EQ(without_folder, older);
  EXPECT_EQ(with_a_file, older);
  EXPECT_EQ(with_the_folder, roaming);
}

TEST(ItemVerbs, EveryVerbOfExactlyThatNameIsInvoked) {
  test::ScratchDir dir("qvx_verbs");
  ASSERT_TRUE(write_file(dir / "item.txt", "an item"));
  const std::vector<Text> names = item_verb_names(dir.path(), "item.txt");
  auto listed = [&](const Text& n) { return static_cast<int>(std::count(names.begin(), names.end(), n)); };
  // A verb with an accelerator, as the shell names its verbs ("&Open").
  const auto with_key = std::find_if(names.begin(), names.end(), [](const Text& n) {
    const std::size_t amp = n.find('&');
    return amp != Text::npos && amp + 1 < n.size() && std::isalpha(static_cast<unsigned char>(n[amp + 1]));
  });
  ASSERT_NE(with_key, names.end()) << "the shell lists no verb with an accelerator";
  const Text name = *with_key;
  const std::size_t amp = name.find('&');
  Text other_case = name;
  other_case[amp + 1] = static_cast<char>(std::isupper(static_cast<unsigned char>(name[amp + 1]))
                                              ? std::tolower(static_cast<unsigned char>(name[amp + 1]))
                                              : std::toupper(static_cast<unsigned char>(name[amp + 1])));
  const Text without_key = name.substr(0, amp) + name.substr(amp + 1);

  // Every verb listed under exactly that name; the accelerator and its letter case count. (The
  // shell here lists each name once, so that the walk goes on after a match is not observed.)
  EXPECT_EQ(invoke_item_verb(dir.path(), "item.txt", name), listed(name));
  EXPECT_GE(listed(name), 1);
  EXPECT_EQ(invoke_item_verb(dir.path(), "item.txt", without_key), listed(without_key)) << without_key;
  EXPECT_EQ(invoke_item_verb(dir.path(), "item.txt", other_case), listed(other_case)) << other_case;
  EXPECT_EQ(invoke_item_verb(dir.path(), "no such item.txt", name), 0);
  // The shell's separators are verbs without a name. An empty text (a shell without pin verbs,
  // as this one: taskbar_pin then has no text to look for) must invoke none of them.
  EXPECT_GT(listed(""), 0) << "the shell lists no nameless entries; the check below proves nothing";
  EXPECT_EQ(invoke_item_verb(dir.path(), "item.txt", ""), 0);
  // Pinning itself goes through this walk with the shell's own verb text; this shell has no pin
  // verb, so whether the taskbar changes is not observed here.
}

}  // namespace
}  // namespace qvx
