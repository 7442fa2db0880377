// Mode selection as a program sees it: its own file (with or without blocks) and its command line.
#include <gtest/gtest.h>

#include <map>

#include "core/ini.h"
#include "core/package_blocks.h"
#include "core/setup_state.h"
#include "platform/files.h"
#include "platform/private_folder.h"
#include "access_lists.h"
#include "probe.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using namespace blocks;
using test::Probe;

TEST(ModeSelection, TheModeTagDecidesTheRole) {
  test::ScratchDir dir("模式_标记");
  struct Case { Bytes appended; const char* mode; };
  const Case cases[] = {
      {"", "0"},
      {mode_tag_block(kUninstallerTag), "2"},
      {mode_tag_block("qvx-9"), "0"},
  };
  for (const auto& c : cases) {
    Probe p(dir, c.appended);
    auto r = p.run("");
    EXPECT_EQ(r["start_mode"], c.mode);
    EXPECT_EQ(r["config_dir"], "");  // nothing else is read outside setup mode
  }
}

TEST(ModeSelection, TestModeReadsLooseFilesBesideTheProgram) {
  test::ScratchDir dir("模式_测试");
  // Even a generated uninstaller runs in setup mode with "test".
  Probe p(dir, mode_tag_block(kUninstallerTag));
  auto r = p.run("test");
  EXPECT_EQ(r["start_mode"], "1");
  // The loose files are read from a copy of this run in the temporary folder.
  const Text cfg = r["config_dir"];
  EXPECT_EQ(cfg.substr(0, temp_dir().size()), temp_dir());
  EXPECT_EQ(cfg.substr(cfg.size() - 5), ".tmp\\");
  remove_tree(cfg);
  EXPECT_EQ(r["payload_archive_path"], p.path());
  EXPECT_EQ(r["install_mode"], "");
  EXPECT_EQ(r["package_damaged"], "0");  // loose files beside a bare stub are no damage
  // Upper-case TEST is not test mode, and the uninstaller's tag then counts.
  EXPECT_EQ(p.run("TEST")["start_mode"], "2");
}

TEST(ModeSelection, SwitchesAndTheirConfiguredTexts) {
  test::ScratchDir dir("模式_开关");
  Probe p(dir, "");
  struct Case { const char* args; const char* install_mode; const char* finish; };
  const Case defaults[] = {
      {"test", "", "0"},
      {"test -jp", "直接安装", "0"},
      {"test -jp -hp", "后台安装", "0"},
      {"test C:\\a-jp\\b", "直接安装", "0"},
      {"test -hideend", "", "-1"},
      {"test -JP", "", "0"},  // switches are case-sensitive
  };
  for (const auto& c : defaults) {
    auto r = p.run(c.args);
    EXPECT_EQ(r["install_mode"], c.install_mode) << c.args;
    EXPECT_EQ(r["show_finish_page"], c.finish) << c.args;
  }
  ASSERT_TRUE(write_file(dir / "data.ini", "[安装包命令行]\r\njp=/快速\r\nhp=\r\n"));
  EXPECT_EQ(p.run("test /快速")["install_mode"], "直接安装");
  EXPECT_EQ(p.run("test -jp")["install_mode"], "");
  EXPECT_EQ(p.run("test -hp")["install_mode"], "后台安装");  // an empty text keeps the default
}

TEST(ModeSelection, TheLogSwitchCarriesItsPath) {
  test::ScratchDir dir("模式_日志");
  Probe p(dir, "");
  const Text log = dir / "安装 日志.txt";
  p.run("test \"-log=" + log + "\"");
  const Bytes text = read_file(log);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("\xE5\xAE\x89\xE8\xA3\x85\xE7\xA8\x8B\xE5\xBA\x8F: "), Bytes::npos);  // "安装程序: " in UTF-8
  ASSERT_TRUE(delete_file(log));
  // Its text is configurable like the others; the default then means nothing.
  ASSERT_TRUE(write_file(dir / "data.ini", "[安装包命令行]\r\nlog=/日志:\r\n"));
  p.run("test \"-log=" + log + "\"");
  EXPECT_FALSE(file_exists(log));
  p.run("test \"/日志:" + log + "\"");
  EXPECT_TRUE(file_exists(log));
}

TEST(ModeSelection, ASetupPackageWithoutItsConfigurationIsDamaged) {
  test::ScratchDir dir("模式_损坏");
  Probe p(dir, mode_tag_block(kSetupTag) + make_block(kPayloadStart, "payload", kPayloadEnd));
  auto r = p.run("-hp");
  EXPECT_EQ(r["start_mode"], "1");
  EXPECT_EQ(r["package_damaged"], "1");
  EXPECT_EQ(r["install_mode"], "后台安装");  // the default switches still hold: no box for a background run
}

TEST(ModeSelection, TestModeSubstitutesIntoACopyAndNeverRewritesTheLooseFiles) {
  test::ScratchDir dir("模式_变量");
  Probe p(dir, "");
  const Bytes data_ini = "[Zorv软件安装配置]\r\nZorv软件名称=示例\r\n安装位置=%ProgramFiles%\\%ProductName%\r\n";
  const Bytes gui_text = "%ProductName% at %InstallPath%";
  ASSERT_TRUE(write_file(dir / "data.ini", data_ini));
  ASSERT_TRUE(write_file(dir / "variable.ini",
                         "[%ProductName%]\r\n数据=ignored\r\n[%ProgramFiles%]\r\n数据=\r\n[%InstallPath%]\r\n数据=x\r\n"));
  ASSERT_TRUE(write_file(dir / "GUItext.ini", gui_text));
  ASSERT_TRUE(write_file(dir / "界面图片.jpg", "picture"));
  const Text cfg = p.run("test")["config_dir"];
  ASSERT_NE(cfg, dir.path() + "\\");
  // The author's files keep their placeholders for the next package built from them.
  EXPECT_EQ(read_file(dir / "data.ini"), data_ini);
  EXPECT_EQ(read_file(dir / "GUItext.ini"), gui_text);

  const Text location = ini::get_value(read_file(cfg + "data.ini"), "Zorv软件安装配置", "安装位置");
  EXPECT_EQ(location.substr(location.size() - 5), "\\示例");
  EXPECT_EQ(location.find('%'), Text::npos);
  EXPECT_EQ(read_file(cfg + "GUItext.ini"), "示例 at %InstallPath%");
  EXPECT_EQ(read_file(cfg + "界面图片.jpg"), "picture");
  EXPECT_FALSE(file_exists(cfg + "QVXREG.db"));  // a missing file stays missing
  remove_tree(cfg);
}

TEST(ModeSelection, ASetupPackageUnpacksIntoAFreshConfigurationDirectory) {
  test::ScratchDir dir("模式_包");
  // A configuration block that is no archive: the directory is made all the same.
  Probe p(dir, mode_tag_block(kSetupTag) + make_block(kPayloadStart, "payload", kPayloadEnd) +
                   make_block(kConfigStart, "not an archive", kConfigEnd));
  auto r = p.run("-hp");
  EXPECT_EQ(r["start_mode"], "1");
  EXPECT_EQ(r["install_mode"], "后台安装");
  EXPECT_EQ(r["payload_archive_path"], p.path());
  const Text cfg = r["config_dir"];
  EXPECT_EQ(cfg.substr(0, temp_dir().size()), temp_dir());
  EXPECT_EQ(cfg.substr(cfg.size() - 5), ".tmp\\");
  EXPECT_EQ(read_file(cfg + "data.7z"), "7zt an archive");  // the signature repair wrote "7z"
  // Closed to the user's other programs: what is unpacked here is loaded and imported later.
  if (test::access_lists_are_kept()) {
    EXPECT_TRUE(has_private_access_list(cfg.substr(0, cfg.size() - 1)));
  }
  EXPECT_EQ(r["package_damaged"], "1");                      // and then it did not unpack
  // The bytes are at fault: that, and only that, is a damaged package.
  EXPECT_EQ(r["start_failure"], std::to_string(static_cast<int>(StartFailure::damaged)));
  remove_tree(cfg);
}

TEST(ModeSelection, ATemporaryFolderThatCannotBeWrittenIsNotCalledADamagedPackage) {
  test::ScratchDir dir("模式_临时");
  Probe p(dir, mode_tag_block(kSetupTag) + make_block(kPayloadStart, "payload", kPayloadEnd) +
                   make_block(kConfigStart, "not an archive", kConfigEnd));
  // The probe inherits a temporary folder that does not exist (a removed or unreachable one).
  wchar_t old_temp[MAX_PATH + 1] = {}, old_tmp[MAX_PATH + 1] = {};
  GetEnvironmentVariableW(L"TEMP", old_temp, MAX_PATH + 1);
  GetEnvironmentVariableW(L"TMP", old_tmp, MAX_PATH + 1);
  const std::wstring missing = widen(dir / "missing") + L"\\";
  SetEnvironmentVariableW(L"TEMP", missing.c_str());
  SetEnvironmentVariableW(L"TMP", missing.c_str());
  auto r = p.run("-hp");
  SetEnvironmentVariableW(L"TEMP", old_temp);
  SetEnvironmentVariableW(L"TMP", old_tmp);
  EXPECT_EQ(r["package_damaged"], "1");
  EXPECT_EQ(r["start_failure"], std::to_string(static_cast<int>(StartFailure::temp_unwritable)));
}

}  // namespace
}  // namespace qvx
