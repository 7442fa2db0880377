// `mksetup init`: the starter configuration passes the check and names the payload's program.
#include <gtest/gtest.h>

#include "core/ini.h"
#include "core/keyed_records.h"
#include "mksetup/init.h"
#include "tool_test_support.h"

namespace qvx::mksetup {
namespace {

using namespace qvx::tool_test;

// The files init writes go unedited through check and a real build, so a starter value that either
// of them refuses fails here.
TEST(Init, StarterConfigurationPassesTheCheckAndBuilds) {
  ScratchDir dir;
  write_file(dir / "payload/setup.exe", std::string(5000, 's'));  // an installer of its own: never the guess
  write_file(dir / "payload/tool.exe", std::string(100, 't'));
  // Of the three programs, setup.exe is the largest (5000 bytes) but is passed over, and App.EXE
  // (2000) beats tool.exe (100). The upper-case extension must not hide it.
  write_file(dir / "payload/App.EXE", std::string(2000, 'a'));
  write_file(dir / "payload/docs/readme.txt", "hi");
  const Outcome made = run({kMksetup, "init", dir / "project", "--name", U8("测试产品"), "--payload", dir / "payload"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_NE(made.out.find("main program: App.EXE"), std::string::npos) << made.out;

  const std::string config = dir / "project/config";
  // init writes UTF-8, while the plain literals below are GBK, so the text is converted before any
  // lookup.
  const std::string ini = gbk(read_file(config + "/data.ini"));
  EXPECT_EQ(ini::get_value(ini, "Zorv软件安装配置", "包内的程序名"), "App.EXE");
  EXPECT_EQ(ini::get_value(ini, "Zorv软件安装配置", "安装位置"), "%ProgramFiles%\\测试产品");
  EXPECT_EQ(ini::get_value(ini, "新建快捷方式参数", "欲运行的次数"), "3");
  // value_or turns a missing record into a failed expectation instead of an access to an empty
  // optional.
  EXPECT_NE(find_record(ini, "自述文本_开始").value_or("").find("测试产品 最终用户许可协议"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "project/licence.txt"));
  EXPECT_TRUE(fs::exists(dir / "project/registry.txt"));

  const Outcome checked = run({kMksetup, "check", config, "--payload", dir / "payload"});
  EXPECT_EQ(checked.exit_code, 0);
  // An empty error stream is asked for besides exit code 0, so a mere warning about the starter
  // files fails as well.
  EXPECT_EQ(checked.err, "");
  const Outcome built = run({kMksetup, "--stub", fixture("stub64_default.exe"), "--config", config, "--payload",
                             dir / "payload", "-o", dir / "Setup.exe"});
  EXPECT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ(built.err, "");

  // A second init never writes over the first.
  const Outcome again = run({kMksetup, "init", dir / "project"});
  // This run gives neither a name nor a payload; the refusal must be about the existing
  // configuration.
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("already holds a configuration"), std::string::npos) << again.err;
}

// The folder grows step by step, so each expectation shows one rule: nothing to guess, helpers
// skipped, the largest wins, the product name beats size.
TEST(Init, MainProgramGuess) {
  ScratchDir dir;
  EXPECT_EQ(guess_main_program(dir.path().string(), "x"), "");
  write_file(dir / "unins000.exe", std::string(9000, 'u'));
  write_file(dir / "vc_redist.x86.exe", std::string(9000, 'v'));
  // Both files are skipped although nothing else is there: no guess is preferred to a wrong one.
  EXPECT_EQ(guess_main_program(dir.path().string(), "x"), "");
  write_file(dir / "helper.exe", std::string(10, 'h'));
  write_file(dir / "big.exe", std::string(900, 'b'));
  EXPECT_EQ(guess_main_program(dir.path().string(), "x"), "big.exe");
  write_file(dir / "MyProduct.exe", std::string(10, 'p'));
  // The name decides over size: 10 bytes win against the 900 of big.exe, and case is ignored.
  EXPECT_EQ(guess_main_program(dir.path().string(), "myproduct"), "MyProduct.exe");
}

// Without Wine, Xvfb or the Windows programs, preview says what is missing and makes nothing.
TEST(Preview, NamesWhatIsMissing) {
  ScratchDir dir;
  // Both inputs exist, so the complaints can only concern the stub and the tools.
  write_file(dir / "config/data.ini", "");
  fs::create_directories(dir / "payload");
  const Outcome r = run({kMksetup, "preview", dir / "config", "--payload", dir / "payload", "-o", dir / "pages",
                         "--stub", dir / "nowhere.exe"},
                        "PATH=/nonexistent WINE=/nonexistent WINESERVER=/nonexistent");
  EXPECT_EQ(r.exit_code, 1);
  // One run must name all three, so the search may not stop at the first thing missing.
  for (const char* what : {"setup-stub.exe", "Xvfb", "import"}) {
    EXPECT_NE(r.err.find(what), std::string::npos) << what << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "pages"));
}

}  // namespace
}  // namespace qvx::mksetup
