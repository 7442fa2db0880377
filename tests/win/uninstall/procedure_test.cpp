// The uninstall procedure on a real installation: files, directories, registry, shortcuts and an
// uninstall command; what the user added stays.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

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

class Procedure : public ::testing::Test {
 protected:
  test::ScratchDir dir{"卸载_安装目录"};
  test::ScratchDir links{"卸载_快捷方式"};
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
    ASSERT_TRUE(write_file(links / "示例.lnk", "link"));
    ASSERT_TRUE(registry_set_text(HKEY_CURRENT_USER, "Software\\QvxUninstallTest", "值", "v"));
    ASSERT_TRUE(registry_set_text(HKEY_CURRENT_USER, "Software\\QvxUninstallTest\\空键", "", "default"));
    ASSERT_TRUE(registry_set_text(HKEY_LOCAL_MACHINE, key, "DisplayIcon", dir / "demo.exe"));

    Text log;
    for (const Text& f : installed) log += f + "\r\n";
    log += dir / "uninst.ini" + "\r\n" + dir / "uninst.exe";
    Bytes ini;
    ini = ini::set_value(ini, kUninstallSection, "软件名称", "卸载示例");
    ini = ini::set_value(ini, kUninstallSection, "快捷方式个数", "2");
    ini = ini::set_value(ini, kUninstallSection, "快捷方式2", links / "示例.lnk" + "，");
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

TEST_F(Procedure, FilesOutsideTheInstallationAreNeverDeleted) {
  test::ScratchDir other("卸载_别处");
  ASSERT_TRUE(write_file(other / "重要.txt", "keep"));
  Bytes ini = read_file(dir / "uninst.ini");
  const Text log = find_record(ini, kFileListRecord).value();
  ini = replace_or_append_record(ini, kFileListRecord, other / "重要.txt" + "\r\n" + log).buffer;
  ASSERT_TRUE(write_file(dir / "uninst.ini", ini));
  ASSERT_EQ(run_uninstall(s, ui()), UninstallOutcome::done);
  EXPECT_TRUE(file_exists(other / "重要.txt"));
}

TEST(UninstallFolders, SharedFoldersAreProtected) {
  for (const char* p : {"", "C:", "C:\\", "c:\\windows", "C:\\windows\\system32\\"}) EXPECT_TRUE(is_protected_folder(p)) << p;
  EXPECT_TRUE(is_protected_folder(temp_dir()));
  EXPECT_FALSE(is_protected_folder("C:\\Program Files\\示例"));
  EXPECT_TRUE(directory_walk("relative\\dir").empty());
}

}  // namespace
}  // namespace qvx
