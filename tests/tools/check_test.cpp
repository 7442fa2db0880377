// `mksetup check`: a sound configuration passes without a word, and each seeded mistake is found
// at its file, line and column.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/md5_text.h"
#include "mksetup/check.h"
#include "mksetup/picture_info.h"
#include "tool_test_support.h"

namespace qvx::mksetup {
namespace {

using namespace qvx::tool_test;

// Line numbers below refer to this text.
const char* const kDataIni =
    "[Zorv软件安装配置]\n"                           // 1
    "Zorv软件名称=测试软件\n"                        // 2
    "软件版本=2.0\n"                                  // 3
    "包内的程序名=app.exe\n"                          // 4
    "安装位置=%ProgramFiles%\\测试软件\n"             // 5
    "是否生成卸载程序=1\n"                            // 6
    "安装后是否显示完成界面=真\n"                     // 7
    "基本组件勾选=真，假，真\n"                       // 8
    "\n"                                              // 9
    "[新建快捷方式参数]\n"                            // 10
    "欲运行的次数=1\n"                                // 11
    "参数快捷方式名1=测试软件\n"                      // 12
    "参数文件名1=app.exe\n"                           // 13
    "参数生成位置1=%Desktop%\n"                       // 14
    "参数是否卸载1=真\n"                              // 15
    "快捷方式图标1=app.exe,0\n"                       // 16
    "\n"                                              // 17
    "[解压后运行的参数]\n"                            // 18
    "欲运行的次数=1\n"                                // 19
    "是否外部运行1=假\n"                              // 20
    "参数运行文件名1=\"bin\\setup helper.exe\" /quiet\n"  // 21
    "是否隐藏窗口1=真\n"                              // 22
    "是否等待返回1=真\n";                             // 23

// A sound configuration and payload in a scratch folder of its own. Tests damage it through
// replace_line or by writing files, then call check. Because the untouched sample gives no
// diagnostics, whatever a test finds comes from its own change.
struct Sample {
  ScratchDir dir;
  // Members are initialised in the order they are declared, so dir has to stay above the two paths
  // built from it.
  std::string config = dir / "config";
  std::string payload = dir / "payload";

  Sample() {
    write_file(config + "/data.ini", U8(kDataIni));
    write_file(config + "/variable.ini", U8("[%ProgramFiles%]\n数据=\n[%Desktop%]\n数据=\n"));
    // The sizes matter: a small picture that is not in the shape of its 134x53 box draws a
    // warning. The contents come from gradient_bmp although the names end in .jpg, and the sample
    // still passes.
    write_file(config + "/" + U8("界面图片.jpg"), gradient_bmp(164, 288, 0x1D4E89, 0x5AA3E0));
    write_file(config + "/" + U8("界面小图片.jpg"), gradient_bmp(134, 53, 0xFFFFFF, 0xDDE6F0));
    write_file(payload + "/app.exe", "MZ");
    write_file(payload + "/bin/setup helper.exe", "MZ");
  }

  // Line n (1-based) of data.ini replaced by `text` (UTF-8; may hold several lines).
  void replace_line(int n, const std::string& text) {
    std::string ini = read_file(config + "/data.ini");
    std::size_t from = 0;
    for (int i = 1; i < n; ++i) from = ini.find('\n', from) + 1;
    // The line break itself stays, so an empty text leaves a blank line and the numbers of the
    // later lines do not move. A text of several lines pushes the later ones down.
    ini.replace(from, ini.find('\n', from) - from, text);
    write_file(config + "/data.ini", ini);
  }

  std::vector<std::string> check(std::optional<std::string> password = std::nullopt) const {
    std::vector<std::string> out;
    // The folder is read as UTF-8, the encoding the constructor wrote it in. The password is the
    // one for the payload; without it an install password cannot be compared with anything.
    for (const Diagnostic& d : check_configuration({config, payload, Encoding::utf8, password})) {
      out.push_back(format_diagnostic(d));
    }
    return out;
  }
};

// Puts one diagnostic on each line, so that a failed comparison prints the full findings and not
// just their number.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(Check, SoundConfigurationPassesWithoutAWord) {
  Sample s;
  // Comparing the text with nothing fails on warnings as well as errors.
  EXPECT_EQ(joined(s.check()), "");
}

// One seeded mistake and the diagnostic it must lead to. The position, the severity and a part of
// the message all have to appear in the same line of output.
struct BrokenCase {
  const char* what;
  // Runs on a new Sample, so a seed may change any of its files without affecting another case.
  std::function<void(Sample&)> seed;
  std::string where;  // file (relative to the configuration folder) : line : column, or the file alone
  const char* severity;
  std::string says;   // UTF-8
  // Needed by the case that compares the install password's digest with the payload password; the
  // others leave it unset.
  std::optional<std::string> payload_password = std::nullopt;
};

TEST(Check, FindsEachSeededMistakeWhereItIs) {
  const BrokenCase cases[] = {
      {"misspelt key", [](Sample& s) { s.replace_line(5, U8("安装位子=C:\\测试")); }, "data.ini:5:1", "error",
       U8("unknown key 安装位子 in [Zorv软件安装配置]; did you mean 安装位置?")},
      {"misspelt section", [](Sample& s) { s.replace_line(10, U8("[新建快捷方式参]")); }, "data.ini:10:2", "error",
       U8("did you mean [新建快捷方式参数]?")},
      {"misspelt numbered key", [](Sample& s) { s.replace_line(13, U8("参数文件1=app.exe")); }, "data.ini:13:1",
       "error", U8("did you mean 参数文件名1?")},
      {"leading zero in an entry number", [](Sample& s) { s.replace_line(13, U8("参数文件名01=app.exe")); },
       "data.ini:13:1", "error", U8("did you mean 参数文件名1?")},
      {"flag that is not 真 or 假", [](Sample& s) { s.replace_line(7, U8("安装后是否显示完成界面=是")); },
       "data.ini:7:13", "error", U8("a flag is 真 or 假")},
      {"ASCII commas in the component checks", [](Sample& s) { s.replace_line(8, U8("基本组件勾选=真,假,真")); },
       "data.ini:8:8", "error", U8("full-width comma")},
      {"unknown install mode", [](Sample& s) { s.replace_line(9, U8("安装模式=静默安装")); }, "data.ini:9:6", "error",
       U8("正常安装, 直接安装 or 后台安装")},
      {"number that is not one", [](Sample& s) { s.replace_line(6, U8("是否生成卸载程序=是")); }, "data.ini:6:10",
       "error", "must be a whole number"},
      {"password instead of its digest", [](Sample& s) { s.replace_line(9, U8("安装密码=secret")); }, "data.ini:9:6",
       "error", "MD5 text of the password"},
      {"upper-case digest", [](Sample& s) { s.replace_line(9, U8("安装密码=") + "5EBE2294ECD0E0F08EAB7690D2A6EE69"); },
       "data.ini:9:6", "error", "lower case"},
      {"install password that is not the payload password",
       [](Sample& s) { s.replace_line(9, U8("安装密码=") + md5_text("other")); }, "data.ini:9:6", "error",
       "not the MD5 text of the payload password", std::string("pw")},
      {"count above the entries", [](Sample& s) { s.replace_line(11, U8("欲运行的次数=3")); }, "data.ini:11:1", "error",
       U8("欲运行的次数=3 but entries 2 to 3 have no keys")},
      {"entry past the count", [](Sample& s) { s.replace_line(17, U8("参数快捷方式名2=多余")); }, "data.ini:17:1",
       "error", U8("entry 2 is past the count (欲运行的次数=1)")},
      {"entries without a count", [](Sample& s) { s.replace_line(19, ""); }, "data.ini:20:1", "error",
       U8("has entries but no 欲运行的次数")},
      {"count past the cap", [](Sample& s) { s.replace_line(11, U8("欲运行的次数=10001")); }, "data.ini:11:8", "error",
       "more entries than a section may have (10000)"},
      {"numbered key past the cap", [](Sample& s) { s.replace_line(17, U8("参数命令行10001=-x")); }, "data.ini:17:1",
       "error", "entry 10001 is past the most entries a section may have (10000)"},
      {"main program not in the payload", [](Sample& s) { s.replace_line(4, U8("包内的程序名=bin\\app.exe")); },
       "data.ini:4:8", "error", "\"bin/app.exe\" is not in the payload"},
      {"shortcut target not in the payload", [](Sample& s) { s.replace_line(13, U8("参数文件名1=ap.exe")); },
       "data.ini:13:8", "error", "is not in the payload ("},
      {"shortcut icon not in the payload", [](Sample& s) { s.replace_line(16, U8("快捷方式图标1=app.ico")); },
       "data.ini:16:9", "error", "\"app.ico\" is not in the payload"},
      {"program to run not in the payload",
       [](Sample& s) { s.replace_line(21, U8("参数运行文件名1=\"setup helper.exe\" /quiet")); }, "data.ini:21:10",
       "error", "did you mean bin/setup helper.exe?"},
      {"variable defined nowhere", [](Sample& s) { s.replace_line(14, U8("参数生成位置1=%Desktp%")); },
       "data.ini:14:9", "error", "%Desktp% is defined nowhere (no section [%Desktp%] in variable.ini); did you mean %Desktop%?"},
      {"built-in variable without its section", [](Sample& s) { s.replace_line(14, U8("参数生成位置1=%MenuDir%\\测试")); },
       "data.ini:14:9", "error", "add the section [%MenuDir%] to variable.ini"},
      {"character without a GBK form", [](Sample& s) { s.replace_line(2, U8("Zorv软件名称=测试") + "\xE2\x98\x83"); },
       "data.ini:2:12", "error", "has no GBK form"},
      {"licence record of an unknown name",
       [](Sample& s) { s.replace_line(9, U8("自述文本\x01协议正文自述文本end")); }, "data.ini:9:1", "warning",
       U8("keyed record \"自述文本\" is not read by the installer")},
      {"picture that is no picture", [](Sample& s) { write_file(s.config + "/" + U8("界面图片.jpg"), "not a picture"); },
       U8("界面图片.jpg"), "error", "not a JPEG, PNG, BMP or GIF picture"},
      {"picture of the wrong shape",
       [](Sample& s) { write_file(s.config + "/" + U8("界面小图片.jpg"), gradient_bmp(53, 134, 0, 0xFFFFFF)); },
       U8("界面小图片.jpg"), "warning", "53x134 is stretched to the 134x53 box"},
      {"picture under another name",
       [](Sample& s) {
         // The rename also takes away the .jpg the installer reads; the case looks for the warning
         // placed at the .png, which suggests the right name.
         std::filesystem::rename(s.config + "/" + U8("界面小图片.jpg"), s.config + "/" + U8("界面小图片.png"));
       },
       U8("界面小图片.png"), "warning", U8("not read by the installer; did you mean 界面小图片.jpg?")},
      {"icon that is no icon", [](Sample& s) { write_file(s.config + "/" + U8("卸载程序图标.ico"), "\x89PNG"); },
       U8("卸载程序图标.ico"), "error", "not an icon file"},
      {"misspelt page-text record",
       [](Sample& s) { write_file(s.config + "/GUItext.ini", U8("欢迎1\x01你好欢迎1end\r\n欢迎O\x01标题欢迎Oend")); },
       "GUItext.ini:2:1", "error", U8("unknown record 欢迎O; did you mean 欢迎0?")},
      {"variable used in a page text", [](Sample& s) { write_file(s.config + "/GUItext.ini", U8("安装1\x01\n正在安装 %Edition%安装1end")); },
       "GUItext.ini:2:6", "error", "%Edition% is defined nowhere"},
      {"resource reference without its record",
       [](Sample& s) {
         write_file(s.config + "/variable.ini", U8("[%ProgramFiles%]\n数据=\n[%Desktop%]\n数据=\n[%Slogan%]\n数据=#资源数据_7\n"));
         // Using the variable in data.ini is what makes the missing record an error. The next case
         // writes the same variable.ini without this line and expects a warning.
         s.replace_line(9, U8("公司名称=%Slogan%"));
       },
       "variable.ini:6:4", "error", U8("#资源数据_7 names a record of var_data.ini that is not there, so %Slogan% becomes empty")},
      {"unused resource reference without its record",
       [](Sample& s) { write_file(s.config + "/variable.ini", U8("[%ProgramFiles%]\n数据=\n[%Desktop%]\n数据=\n[%Slogan%]\n数据=#资源数据_7\n")); },
       "variable.ini:6:4", "warning", U8("(%Slogan% is not used)")},
      {"key set twice", [](Sample& s) { s.replace_line(9, U8("软件版本=3.0")); }, "data.ini:9:1", "warning",
       U8("软件版本 is set again (first at line 3); the installer reads the first")},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew on each pass, so the damage done by one case is gone before the next.
    Sample s;
    c.seed(s);
    const std::vector<std::string> found = s.check(c.payload_password);
    // The output holds absolute paths, so the configuration folder is put in front of the expected
    // place. When that place is a file alone, the severity follows the file name directly.
    const std::string want = s.config + "/" + c.where + ": " + c.severity + ": ";
    // Other diagnostics may appear beside the wanted one, since a single mistake can have several
    // consequences. The case asks that the right one is among them.
    const bool hit = std::ranges::any_of(found, [&](const std::string& line) {
      return line.starts_with(want) && line.find(c.says) != std::string::npos;
    });
    // Prints the wanted start and all that was found, which shows whether the place, the severity
    // or the wording has changed.
    EXPECT_TRUE(hit) << "wanted " << want << "..." << c.says << "\nfound:\n" << joined(found);
  }
}

// The build runs the check: errors stop it before anything is written, --no-check goes on.
TEST(Check, EveryBuildChecksFirst) {
  Sample s;
  // The same misspelt key as in the first seeded case, so the position 5:1 is already known to be
  // right.
  s.replace_line(5, U8("安装位子=C:\\测试"));
  const std::string out = s.dir / "Setup.exe";
  const std::vector<std::string> build = {kMksetup, "--stub", fixture("stub64_default.exe"), "--config", s.config,
                                          "--payload", s.payload, "-o", out};
  const Outcome refused = run(build);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find(s.config + "/data.ini:5:1: error: unknown key"), std::string::npos) << refused.err;
  // The output file must not exist after a refused build, not even in part. This has to be tested
  // before the second run, which writes to the same path.
  EXPECT_FALSE(std::filesystem::exists(out));

  // The same arguments with one option added, so the different outcome can only be due to
  // --no-check.
  std::vector<std::string> unchecked = build;
  unchecked.push_back("--no-check");
  const Outcome built = run(unchecked);
  EXPECT_EQ(built.exit_code, 0) << built.err;
  EXPECT_TRUE(std::filesystem::exists(out));

  // The check command reports the same mistake without building. Its totals go to stderr, and the
  // count of one shows that the misspelt key does not set off further errors.
  const Outcome checked = run({kMksetup, "check", s.config, "--payload", s.payload});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_NE(checked.err.find("1 error, 0 warnings"), std::string::npos) << checked.err;
}

// The demo as ./dev demo packs it: not a warning.
TEST(Check, DemoConfigurationPassesWithoutWarnings) {
  ScratchDir dir;
  const std::string top = QVX_SOURCE_DIR;
  // The script takes the tool to run from MKSETUP, which makes it use the binary under test. The
  // value is quoted because it passes through a shell, where a space in the path would split it.
  const Outcome made = run({top + "/examples/demo/make-config", dir / "config"}, "MKSETUP=" + shell_quoted(kMksetup));
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The payload is copied so that the program added next lands in the scratch folder and not in
  // the source tree.
  std::filesystem::copy(top + "/examples/demo/payload", dir / "payload", std::filesystem::copy_options::recursive);
  write_file(dir / "payload/demo-app.exe", "MZ");
  const Outcome checked = run({kMksetup, "check", dir / "config", "--payload", dir / "payload"});
  EXPECT_EQ(checked.exit_code, 0);
  // Diagnostics are written to stderr, so an empty one rules out warnings as well as errors.
  EXPECT_EQ(checked.err, "");
}

}  // namespace
}  // namespace qvx::mksetup
