// The uninstall procedure on a real installation: files, directories, registry, shortcuts and an
// uninstall command; what the user added stays.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ini.h"
#include "core/keyed_records.h"
#include "install/progress.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "test_dirs.h"
#include "uninstall/procedure.h"
#include "uninstall/uninstall_record.h"

namespace qvx {
namespace {

Text desktop_folder() {
  wchar_t buf[MAX_PATH + 1] = {};
  return SHGetSpecialFolderPathW(nullptr, buf, CSIDL_DESKTOPDIRECTORY, TRUE) ? narrow(buf) : Text();
}

// The system's 8.3 name of an existing path (the path itself where the volume has none).
Text short_name(const Text& path) {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetShortPathNameW(widen(path).c_str(), buf, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH ? narrow(buf) : path;
}

// ".." from below `from` up to its drive root, so that what follows is read from the root.
Text up_to_root(const Text& from) {
  Text out = from;
  for (std::size_t i = 3; i < from.size(); ++i) {
    if (from[i] == '\\') out += "\\..";
  }
  return out + "\\..";
}

class Procedure : public ::testing::Test {
 protected:
  test::ScratchDir dir{"卸载_安装目录"};
  Text link = desktop_folder() + "\\卸载示例测试.lnk";
  test::ScratchDir links{"卸载_快捷方式"};  // a folder the configuration named, recorded as such
  SetupState s;
  std::vector<Text> lines, items;
  Text key = product_key("卸载示例");

  void SetUp() override {
    for (const char* d : {"子目录", "子目录\\更深", "空目录", "保留", "用户目录"}) ASSERT_TRUE(create_directory(dir / d));
    const std::vector<Text> installed = {dir / "a.txt", dir / "子目录\\b.txt", dir / "子目录\\更深\\c.txt",
                                         dir / "保留\\设置.ini", dir / "touch_marker.exe"};
    for (const Text& f : installed) ASSERT_TRUE(write_file(f, "x"));
    ASSERT_TRUE(write_file(dir / "touch_marker.exe", read_file(exe_dir() + "\\touch_marker.exe")));
    ASSERT_TRUE(write_file(dir / "用户目录\\用户的文件.txt", "mine"));
    ASSERT_TRUE(write_file(dir / "uninst.exe", "old uninstaller"));
    ASSERT_TRUE(create_directory(desktop_folder()));
    ASSERT_TRUE(write_file(link, "link"));
    ASSERT_TRUE(write_file(links / "示例.lnk", "link"));
    ASSERT_TRUE(registry_set_text(HKEY_LOCAL_MACHINE, key, kShortcutFoldersValue, "C:\\Elsewhere|" + links.path()));
    ASSERT_TRUE(registry_set_text(HKEY_CURRENT_USER, "Software\\QvxUninstallTest", "值", "v"));
    ASSERT_TRUE(registry_set_text(HKEY_CURRENT_USER, "Software\\QvxUninstallTest\\空键", "", "default"));
    ASSERT_TRUE(registry_set_text(HKEY_LOCAL_MACHINE, key, "DisplayIcon", dir / "demo.exe"));

    Text log;
    for (const Text& f : installed) log += f + "\r\n";
    log += dir / "uninst.ini" + "\r\n" + dir / "uninst.exe";
    Bytes ini;
    ini = ini::set_value(ini, kUninstallSection, "软件名称", "卸载示例");
    ini = ini::set_value(ini, kUninstallSection, "快捷方式个数", "2");
    ini = ini::set_value(ini, kUninstallSection, "快捷方式2", link + "，" + links / "示例.lnk" + "，");
    ini = replace_or_append_record(ini, kRegistryListRecord,
                                   "HKEY_CURRENT_USER\\Software\\QvxUninstallTest\\值\r\n"
                                   "hkey_current_user\\Software\\QvxUninstallTest\\值\r\n").buffer;
    ini = replace_or_append_record(ini, kFileListRecord, log).buffer;
    ini = ini::set_value(ini, "卸载时运行命令", "欲运行的次数", "2");
    ini = ini::set_value(ini, "卸载时运行命令", "是否外部运行1", "假");
    ini = ini::set_value(ini, "卸载时运行命令", "参数运行文件名1", "touch_marker.exe 已运行.txt");
    ini = ini::set_value(ini, "卸载时运行命令", "是否等待返回1", "真");
    // An external command with arguments, handed over as written (enclosed in quotes as a whole
    // it was one program name that does not exist).
    ini = ini::set_value(ini, "卸载时运行命令", "是否外部运行2", "真");
    ini = ini::set_value(ini, "卸载时运行命令", "参数运行文件名2", "cmd.exe /c type nul > \"" + dir / "外部已运行.txt" + "\"");
    ini = ini::set_value(ini, "卸载时运行命令", "是否等待返回2", "真");
    ASSERT_TRUE(write_file(dir / "uninst.ini", ini));

    s.product_name = "卸载示例";
    s.uninstall_args = {dir.path(), dir.path() + "\\", "卸载"};
    set_progress_line_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    set_progress_line_sink(nullptr);
    delete_file(link);
    registry_delete_tree(HKEY_CURRENT_USER, "Software\\QvxUninstallTest");
    registry_delete_tree(HKEY_LOCAL_MACHINE, key);
  }
  UninstallUi ui() {
    return {[this](std::string_view t) { items.emplace_back(t); }, nullptr, nullptr, nullptr};
  }
};

TEST_F(Procedure, RemovesWhatWasRecordedAndKeepsWhatTheUserAdded) {
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  for (const char* gone : {"a.txt", "子目录\\b.txt", "子目录", "空目录", "uninst.ini", "uninst.exe", "touch_marker.exe"}) {
    EXPECT_EQ(GetFileAttributesW(widen(dir / gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
  }
  EXPECT_TRUE(file_exists(dir / "用户目录\\用户的文件.txt"));
  EXPECT_TRUE(file_exists(dir / "已运行.txt"));  // the uninstall command ran (and waited)
  EXPECT_TRUE(file_exists(dir / "外部已运行.txt"));  // and so did the external one with its argument
  EXPECT_TRUE(directory_exists(dir.path()));
  EXPECT_FALSE(file_exists(link));
  EXPECT_FALSE(file_exists(links / "示例.lnk"));
  EXPECT_EQ(registry_get_text(HKEY_CURRENT_USER, "Software\\QvxUninstallTest", "值"), "");
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "DisplayIcon"), "");
  EXPECT_EQ(items, (std::vector<Text>{"正在获取所需要的卸载程序中", "获取剩余目录信息"}));
  // The product key goes before any listed entry and file; a lower-case root name matches nothing.
  auto at = [&](const Text& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  EXPECT_LT(at("删除注册项: " + key), at("删除注册项: Software\\QvxUninstallTest\\值"));
  EXPECT_LT(at("删除注册项: Software\\QvxUninstallTest\\值"), at("删除文件: " + dir / "a.txt"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "删除注册项: Software\\QvxUninstallTest\\值"), 1);
  EXPECT_LT(at("删除目录: " + dir / "子目录\\更深"), at("删除目录: " + dir / "子目录"));
}

TEST_F(Procedure, AFileInUseStaysWithItsDirectoryAndTheListSaysSo) {
  // Held open without sharing for deletion, as a running program holds its files.
  const Text busy = dir / "子目录\\更深\\c.txt";
  unique_file held(CreateFileW(widen(busy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  held = unique_file();
  EXPECT_TRUE(file_exists(busy));
  for (const char* kept : {"子目录\\更深", "子目录"}) EXPECT_TRUE(directory_exists(dir / kept)) << kept;
  EXPECT_TRUE(directory_exists(dir.path()));
  for (const char* gone : {"a.txt", "子目录\\b.txt", "空目录", "uninst.ini", "uninst.exe"}) {
    EXPECT_FALSE(file_exists(dir / gone) || directory_exists(dir / gone)) << gone;
  }
  const auto failed = std::find_if(lines.begin(), lines.end(), [](const Text& l) { return l.rfind("无法删除文件: ", 0) == 0; });
  ASSERT_NE(failed, lines.end());
  EXPECT_EQ(failed->rfind("无法删除文件: " + busy + " (", 0), 0u) << *failed;
  EXPECT_GT(failed->size(), ("无法删除文件: " + busy + " ()").size());  // with the system's reason
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Text& l) { return l.rfind("无法删除", 0) == 0; }), 1);
}

TEST_F(Procedure, SkipListKeepsADirectoryInAnyLetterCaseOrOneExactFile) {
  s.uninstall_skip_list = {"保留", "a.txt"};
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  EXPECT_TRUE(file_exists(dir / "保留\\设置.ini"));
  EXPECT_TRUE(file_exists(dir / "a.txt"));
  EXPECT_FALSE(file_exists(dir / "子目录\\b.txt"));

  const std::vector<Text> files = {"C:\\P\\Keep\\x", "c:\\p\\KEEP\\y", "C:\\P\\a.TXT", "C:\\P\\b"};
  // Without an existing directory the entry only keeps the exact path.
  EXPECT_EQ(apply_skip_list(files, {"a.TXT"}, "C:\\P"), (std::vector<Text>{"C:\\P\\Keep\\x", "c:\\p\\KEEP\\y", "C:\\P\\b"}));
}

TEST_F(Procedure, RefusesWithoutAProductName) {
  s.product_name = "";
  EXPECT_EQ(run_uninstall(s, ui()), UninstallOutcome::refused);
  s.product_name = "..";
  EXPECT_EQ(run_uninstall(s, ui()), UninstallOutcome::refused);
  EXPECT_TRUE(file_exists(dir / "a.txt"));
  EXPECT_TRUE(items.empty());
}

// Entries a hostile or damaged uninst.ini can hold. Each names its own victim outside the
// install folder (or, for shortcuts, a file that is no shortcut); every victim must survive,
// while the installation itself is removed as usual, in bounded time.
TEST_F(Procedure, HostileRecordEntriesDeleteNothingOutsideTheInstallation) {
  test::ScratchDir other("卸载_别处");
  test::ScratchDir neighbour("卸载_安装目录_邻居");
  const Text desktop = desktop_folder();
  const Text up = dir.path() + "\\..\\卸载_别处\\";
  s.uninstall_args[0] = "D:\\旧位置";  // the recorded folder: its entries are looked for in dir
  struct Hostile {
    const char* what;
    Text entry;   // in the file list, or as a shortcut entry
    bool shortcut;
    Text victim;  // must still exist afterwards
  };
  const std::vector<Hostile> cases = {
      {"'..' out of the install folder", up + "v1.txt", false, other / "v1.txt"},
      {"'..' with forward slashes", replace_all(up, "\\", "/") + "v2.txt", false, other / "v2.txt"},
      {"'..' deeper than it went down", dir / "子目录\\..\\..\\卸载_别处\\v3.txt", false, other / "v3.txt"},
      {"a longer folder name with the same start", neighbour / "v4.txt", false, neighbour / "v4.txt"},
      {"a short name outside", Text(), false, other / "长长的文件名五号.txt"},
      {"the device namespace", "\\\\?\\" + other / "v6.txt", false, other / "v6.txt"},
      {"the device path form", "\\\\.\\" + other / "v7.txt", false, other / "v7.txt"},
      {"trailing dots and blanks", up + "v8.txt. .", false, other / "v8.txt"},
      {"'..' behind the recorded folder", "D:\\旧位置\\..\\卸载_别处\\v9.txt", false, other / "v9.txt"},
      {"a shortcut entry naming a file that is no shortcut", other / "v11.txt", true, other / "v11.txt"},
      {"a shortcut file outside the shortcut folders", other / "v12.lnk", true, other / "v12.lnk"},
      {"'..' from the desktop out", up_to_root(desktop) + other.path().substr(2) + "\\v13.lnk", true, other / "v13.lnk"},
      {"a file on the desktop that is no shortcut", desktop + "\\卸载_v14.txt", true, desktop + "\\卸载_v14.txt"},
  };
  Text files, shortcuts;
  for (const Hostile& c : cases) {
    ASSERT_TRUE(write_file(c.victim, "keep")) << c.what;
    const Text entry = c.entry.empty() ? short_name(c.victim) : c.entry;
    (c.shortcut ? shortcuts : files) += entry + (c.shortcut ? "，" : "\r\n");
  }
  Bytes ini = read_file(dir / "uninst.ini");
  ini = replace_or_append_record(ini, kFileListRecord, files + find_record(ini, kFileListRecord).value()).buffer;
  ini = ini::set_value(ini, kUninstallSection, "快捷方式1", shortcuts);
  // Counts far beyond any installation; the commands they name do not exist.
  ini = ini::set_value(ini, kUninstallSection, "快捷方式个数", "2000000000");
  ini = ini::set_value(ini, "卸载时运行命令", "欲运行的次数", "2000000000");
  ASSERT_TRUE(write_file(dir / "uninst.ini", ini));

  const ULONGLONG started = GetTickCount64();
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  EXPECT_LT(GetTickCount64() - started, 60000u);
  for (const Hostile& c : cases) EXPECT_EQ(read_file(c.victim), "keep") << c.what;
  // A skipped shortcut entry, or a file entry that resolves elsewhere, is named in the list (and
  // so in the log).
  for (const Hostile& c : cases) {
    if (!c.shortcut && c.entry != up + "v1.txt") continue;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "跳过文件: " + c.entry + (c.shortcut ? " (不是快捷方式目录中的快捷方式)" : " (不在安装目录内)")),
              lines.end()) << c.what;
  }
  delete_file(desktop + "\\卸载_v14.txt");
  // The installation itself is gone, the recorded shortcut too, and the command that exists ran.
  EXPECT_FALSE(file_exists(dir / "a.txt"));
  EXPECT_FALSE(file_exists(dir / "uninst.ini"));
  EXPECT_FALSE(file_exists(link));
  EXPECT_TRUE(file_exists(dir / "已运行.txt"));
}

TEST_F(Procedure, RefusesAnInstallFolderSharedWithTheSystem) {
  // An uninst.ini beside a shared folder's files would otherwise let its list reach them all.
  for (const Text& shared : {Text("C:\\"), Text("C:\\windows\\."), Text("C:\\Program Files")}) {
    s.uninstall_args = {shared, shared, "卸载"};
    EXPECT_EQ(run_uninstall(s, ui()), UninstallOutcome::refused) << shared;
  }
  EXPECT_TRUE(items.empty());
}

// The record as an installation in another folder wrote it: every listed path under `recorded`.
Bytes record_made_in(const Bytes& ini, const Text& dir, const Text& recorded) {
  const Text log = replace_all(find_record(ini, kFileListRecord).value(), dir, recorded);
  return replace_or_append_record(ini, kFileListRecord, log).buffer;
}

TEST_F(Procedure, AMovedInstallationIsRemovedWhereItLiesNow) {
  const Text recorded = "D:\\旧位置";
  ASSERT_TRUE(write_file(dir / "uninst.ini", record_made_in(read_file(dir / "uninst.ini"), dir.path(), recorded)));
  s.uninstall_args = {recorded, dir.path(), "卸载"};
  // The quiet run has moved uninst.exe out of the way before the uninstall starts.
  ASSERT_TRUE(delete_file(dir / "uninst.exe"));
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  for (const char* gone : {"a.txt", "子目录\\b.txt", "子目录", "uninst.ini"}) {
    EXPECT_FALSE(file_exists(dir / gone) || directory_exists(dir / gone)) << gone;
  }
  EXPECT_TRUE(file_exists(dir / "用户目录\\用户的文件.txt"));
}

TEST_F(Procedure, ACopiedUninstallerKeepsTheFilesOfTheFolderItRunsIn) {
  // uninst.exe and uninst.ini copied into a folder of the user's own, which happens to hold
  // files of the same names as some installed ones, but not the installation.
  test::ScratchDir documents("卸载_文档");
  ASSERT_TRUE(create_directory(documents / "子目录"));
  for (const char* f : {"a.txt", "子目录\\b.txt"}) ASSERT_TRUE(write_file(documents / f, "the user's"));
  ASSERT_TRUE(write_file(documents / "uninst.ini", record_made_in(read_file(dir / "uninst.ini"), dir.path(), "D:\\旧位置")));
  ASSERT_TRUE(write_file(documents / "uninst.exe", "copied uninstaller"));
  s.uninstall_args = {"D:\\旧位置", documents.path(), "卸载"};
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  for (const char* kept : {"a.txt", "子目录\\b.txt", "uninst.ini", "uninst.exe"}) {
    EXPECT_TRUE(file_exists(documents / kept)) << kept;
  }
  EXPECT_TRUE(file_exists(dir / "a.txt"));  // and the recorded folder is not this one
}

TEST(UninstallFolders, SharedFoldersAreProtected) {
  for (const char* p : {"", "C:", "C:\\", "c:\\windows", "C:\\windows\\system32\\", "C:\\.", "C:\\Windows\\.",
                        "C:/Windows", "C:\\Program Files\\..\\Windows", "C:\\Program Files",
                        "C:\\Program Files.", "C:\\users", "\\\\?\\C:\\Windows", "relative"}) {
    EXPECT_TRUE(is_protected_folder(p)) << p;
  }
  // Both program folders, also under their short names, whichever view this process has; a
  // 32-bit Windows has no x86 folder.
  std::vector<const char*> program_folders = {"C:\\Program Files"};
  if (directory_exists("C:\\Program Files (x86)")) program_folders.push_back("C:\\Program Files (x86)");
  for (const char* p : program_folders) {
    EXPECT_TRUE(is_protected_folder(p)) << p;
    const Text shortened = short_name(p);
    EXPECT_TRUE(is_protected_folder(shortened)) << shortened;
  }
  EXPECT_TRUE(is_protected_folder(temp_dir()));
  EXPECT_FALSE(is_protected_folder("C:\\Program Files\\示例"));
  EXPECT_FALSE(is_protected_folder(temp_dir() + "示例"));
  EXPECT_TRUE(directory_walk("relative\\dir").empty());
}

}  // namespace
}  // namespace qvx
