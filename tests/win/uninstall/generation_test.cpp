// The uninstaller written for a finished installation: uninst.ini, the product key, uninst.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/ini.h"
#include "core/keyed_records.h"
#include "core/package_blocks.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/registry.h"
#include "platform/text_convert.h"
#include "process_run.h"
#include "test_dirs.h"
#include "uninstall/generation.h"
#include "uninstall/uninstall_record.h"

namespace qvx {
namespace {

using namespace blocks;

// Gives each test an empty install folder, a package built on a real executable and a setup state
// filled in as after an installation. The product key lies in HKEY_LOCAL_MACHINE, outside both
// scratch folders, so it is cleared separately and the tests need the right to write there.
// Members are initialised in the order declared: package uses pkg_dir and must stay below it.
class Generation : public ::testing::Test {
 protected:
  test::ScratchDir dir{"生成_安装目录"};
  test::ScratchDir pkg_dir{"生成_安装包"};
  SetupState s;
  Text package = pkg_dir / "示例安装包.exe";
  Text key = product_key("示例产品");

  void SetUp() override {
    const Bytes stub = read_file(exe_dir() + "\\resource_target.exe");
    ASSERT_FALSE(stub.empty());
    // With setup tag, payload and configuration in the package, a test can tell what the
    // uninstaller takes over: the program, but neither the setup tag nor the configuration.
    ASSERT_TRUE(write_file(package, stub + mode_tag_block(kSetupTag) + make_block(kPayloadStart, "P", kPayloadEnd) +
                                        make_block(kConfigStart, "C", kConfigEnd)));
    s.install_dir = dir.path();
    s.product_name = "示例产品";
    s.product_version = "1.0";
    s.company_name = "示例公司";
    s.main_program = "demo.exe";
    s.header_image = Bytes("\x89PNG\r\n\x1a\n header", 15);
    s.uninstall_data = "QVXDLL_s.ini bytes#！★！#";
    // Only the second record has the uninstall flag, so the count is 3 while 快捷方式1 stays empty.
    // Its locations, one with a lower-case drive and a trailing backslash, become
    // C:\Users\Desktop\App.lnk and C:\Menu\App.lnk.
    s.shortcut_list = {{"A", "a.exe", "", "C:\\X", false, "", ""},
                       {"App", "a.exe", "", "c:\\Users\\Desktop\\，C:\\Menu", true, "", ""},
                       {"B.LNK", "b.exe", "", "C:\\Y", false, "", ""}};
    ASSERT_TRUE(write_file(dir / "a.txt", Bytes(3000, 'a')));
    s.installed_files_log = dir / "a.txt" + "\r\n";
    // A run stopped early never reached TearDown; its key would pass for one written by this test.
    registry_delete_tree(HKEY_LOCAL_MACHINE, key);
  }
  void TearDown() override { registry_delete_tree(HKEY_LOCAL_MACHINE, key); }
};

TEST_F(Generation, RecordKeyAndUninstaller) {
  EXPECT_EQ(write_uninstaller_from(s, package), "");

  const Bytes record = read_file(dir / "uninst.ini");
  EXPECT_EQ(ini::get_value(record, kUninstallSection, "软件名称"), "示例产品");
  EXPECT_EQ(ini::get_value(record, kUninstallSection, "软件版本"), "1.0");
  EXPECT_EQ(ini::get_value(record, kUninstallSection, "卸载路径"), dir.path());
  EXPECT_EQ(ini::get_value(record, kUninstallSection, "快捷方式个数"), "3");
  EXPECT_EQ(ini::get_value(record, kUninstallSection, "快捷方式1"), "");
  EXPECT_EQ(ini::get_value(record, kUninstallSection, "快捷方式2"), "C:\\Users\\Desktop\\App.lnk，C:\\Menu\\App.lnk，");
  // The log named only a.txt; the writer adds its own two files, the last without a line break.
  // The / binds tighter than +, so each path is joined first.
  EXPECT_EQ(find_record(record, kFileListRecord),
            dir / "a.txt" + "\r\n" + dir / "uninst.ini" + "\r\n" + dir / "uninst.exe");

  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "DisplayName"), "示例产品 1.0");
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "DisplayVersion"), "1.0");
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "DisplayIcon"), dir / "demo.exe");
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "UninstallString"), dir / "uninst.exe");
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "banquan"), "示例公司");
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "Publisher"), "示例公司");
  EXPECT_EQ(registry_get_binary(HKEY_LOCAL_MACHINE, key, "界面小图片"), s.header_image);
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "InstallLocation"), dir.path());
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, "QuietUninstallString"), "\"" + dir / "uninst.exe" + "\" /quiet");
  // Only the locations of the record with the uninstall flag, where the uninstaller may look.
  EXPECT_EQ(registry_get_text(HKEY_LOCAL_MACHINE, key, kShortcutFoldersValue), "C:\\Users\\Desktop|C:\\Menu");
  EXPECT_EQ(registry_get_dword(HKEY_LOCAL_MACHINE, key, "NoModify"), 1u);
  EXPECT_EQ(registry_get_dword(HKEY_LOCAL_MACHINE, key, "NoRepair"), 1u);
  // The value counts kilobytes: the 3000 bytes of a.txt are 2.93 of them, 3 when rounded up. A
  // missing value reads as 0 and fails.
  EXPECT_GE(registry_get_dword(HKEY_LOCAL_MACHINE, key, "EstimatedSize").value_or(0), 3u);

  const Text uninstaller = dir / "uninst.exe";
  EXPECT_EQ(read_block_forward(uninstaller, kModeTagStart, kModeTagEnd), "qvx-2");
  EXPECT_EQ(read_block_reverse(uninstaller, kConfigEnd, kConfigStart), "");
  EXPECT_EQ(test::run_process("\"" + uninstaller + "\"").exit_code, 7u);  // still the stub's program
  // Mapped as data, the program does not run, yet its resources can be found. LockResource points
  // into this mapping, so m must stay loaded until the bytes are compared.
  unique_hmodule m(LoadLibraryExW(widen(uninstaller).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(m);
  HRSRC r = FindResourceW(m.get(), MAKEINTRESOURCEW(103), L"UNINST_DAT");
  ASSERT_TRUE(r);
  EXPECT_EQ(Bytes(static_cast<const char*>(LockResource(LoadResource(m.get(), r))), SizeofResource(m.get(), r)),
            s.uninstall_data);
}

TEST_F(Generation, ARepeatedInstallationKeepsOneRecordOfEachKind) {
  EXPECT_EQ(write_uninstaller_from(s, package), "");
  s.installed_files_log = dir / "a.txt" + "\r\n";  // the next installation's own log
  EXPECT_EQ(write_uninstaller_from(s, package), "");
  const Bytes record = read_file(dir / "uninst.ini");
  // First and last match at the same position leave no room for a second copy.
  EXPECT_EQ(record.find("卸载路径\x01"), record.rfind("卸载路径\x01"));
  EXPECT_EQ(ini::section_names(record), std::vector<Text>{"软件卸载配置"});
}

// A file that cannot be written (held open by another program, as a scanner does) is reported with
// the system's reason; an entry among the installed programs never names a missing uninstaller.
TEST_F(Generation, FilesThatCannotBeWrittenAreReported) {
  struct Case {
    const char* held;
    const char* message_start;
    bool entry_kept;
  };
  const Case cases[] = {
      {"uninst.exe", "无法写入卸载程序 ", false},
      {"uninst.ini", "无法写入卸载记录 ", true},
  };
  for (const Case& c : cases) {
    registry_delete_tree(HKEY_LOCAL_MACHINE, key);
    ASSERT_TRUE(write_file(dir / c.held, "held"));
    // Share mode 0 refuses other opens for reading, writing or deleting while the handle lives;
    // OPEN_EXISTING needs the file written just above.
    unique_file held(CreateFileW(widen(dir / c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held) << c.held;
    const Text failure = write_uninstaller_from(s, package);
    // Assigning an empty handle closes the held one; until then delete_file below would fail too.
    held = unique_file();
    EXPECT_EQ(failure.rfind(c.message_start + dir / c.held + "\r\n", 0), 0u) << failure;
    // The reason's wording varies with the system's language, so the check is only that something
    // follows the line break.
    EXPECT_GT(failure.size(), (c.message_start + dir / c.held + "\r\n").size()) << "with the system's reason";
    EXPECT_EQ(registry_key_exists(HKEY_LOCAL_MACHINE, key), c.entry_kept) << c.held;
    delete_file(dir / c.held);
    s.installed_files_log = dir / "a.txt" + "\r\n";
  }
}

}  // namespace
}  // namespace qvx
