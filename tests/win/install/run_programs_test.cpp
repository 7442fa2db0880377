// The command launcher and the programs run after installation, with a real program that
// records how it was started.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/ini.h"
#include "core/keyed_records.h"
#include "install/progress.h"
#include "install/run_programs.h"
#include "platform/files.h"
#include "platform/text_convert.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using test::ScratchDir;

Text marker_program() { return exe_dir() + "\\qvx_marker.exe"; }

bool copy_file(const Text& from, const Text& to) {
  return CopyFileW(widen(from).c_str(), widen(to).c_str(), FALSE) != 0;
}

struct Marker {
  bool found = false;
  int show = -2;
  std::vector<Text> args;
};

// Reads the marker once it exists, waiting at most the given time. (Under wine32 a file that
// has just been renamed into place can still refuse its first reader for a moment.)
Marker read_marker(const Text& path, DWORD wait_ms = 0) {
  const DWORD start = GetTickCount();
  while (!file_exists(path) && GetTickCount() - start < wait_ms) Sleep(20);
  Marker m;
  if (!file_exists(path)) return m;
  m.found = true;
  Bytes content = read_file(path);
  for (int retry = 0; retry < 100 && !content.starts_with("show="); ++retry) {
    Sleep(20);
    content = read_file(path);
  }
  std::vector<Text> lines = split(content, "\r\n");
  if (!lines.empty() && lines[0].starts_with("show=")) m.show = leading_int(lines[0].substr(5));
  if (!lines.empty()) lines.erase(lines.begin());
  m.args = lines;
  return m;
}

Text quoted(const Text& s) { return "\"" + s + "\""; }

TEST(CommandLauncher, ShellStartsAQuotedPathWithBlanksHiddenAndWaits) {
  ScratchDir dir("qvx launcher 测试");
  const Text program = dir / "qvx marker.exe";
  ASSERT_TRUE(copy_file(marker_program(), program));
  const Text marker = dir / "shell.txt";
  // The program sleeps first: only a launcher that waits finds the marker right away.
  launch_command(quoted(program) + " " + quoted(marker) + " 400 -a \"b c\" 参数", true, true);
  const Marker m = read_marker(marker);
  ASSERT_TRUE(m.found) << "the launch returned before the program ended";
  EXPECT_EQ(m.show, SW_HIDE);
  EXPECT_EQ(m.args, (std::vector<Text>{"-a", "b c", "参数"}));
}

// Puts a folder in front of PATH for one test, and sets the old value back afterwards.
class PathPrefix {
 public:
  explicit PathPrefix(const std::wstring& dirs) {
    wchar_t buf[32767];
    const DWORD n = GetEnvironmentVariableW(L"PATH", buf, 32767);
    old_ = std::wstring(buf, n < 32767 ? n : 0);
    SetEnvironmentVariableW(L"PATH", (dirs + L";" + old_).c_str());
  }
  ~PathPrefix() { SetEnvironmentVariableW(L"PATH", old_.c_str()); }

 private:
  std::wstring old_;
};

// Makes a folder the current one for one test.
class CurrentDir {
 public:
  explicit CurrentDir(const Text& dir) {
    wchar_t buf[MAX_PATH];
    old_ = std::wstring(buf, GetCurrentDirectoryW(MAX_PATH, buf));
    EXPECT_TRUE(SetCurrentDirectoryW(widen(dir).c_str()));
  }
  ~CurrentDir() { SetCurrentDirectoryW(old_.c_str()); }

 private:
  std::wstring old_;
};

TEST(CommandLauncher, ProcessStartFindsTheProgramOnPathAndWaits) {
  ScratchDir dir("qvx_launcher_process");
  ScratchDir tools("qvx 工具 path");
  ASSERT_TRUE(copy_file(marker_program(), tools / "qvx_path_marker.exe"));
  PathPrefix path(widen(tools.path()));
  const Text marker = dir / "process.txt";
  // No drive: a process start, which looks the name up (".exe" added) and keeps the arguments.
  launch_command("qvx_path_marker " + quoted(marker) + " 400 x \"y z\"", true, false);
  const Marker m = read_marker(marker);
  ASSERT_TRUE(m.found) << "the launch returned before the program ended";
  EXPECT_EQ(m.show, SW_SHOWNORMAL);
  EXPECT_EQ(m.args, (std::vector<Text>{"x", "y z"}));
}

TEST(CommandLauncher, BareNamesNeverStartAProgramFromTheOwnOrTheCurrentFolder) {
  // qvx_marker.exe lies beside this test program, as a planted program lies beside a downloaded
  // setup; a copy lies in the current folder; PATH names both folders, absolutely and as ".".
  ScratchDir current("qvx_launcher_current");
  ScratchDir out("qvx_launcher_planted_out");
  ASSERT_TRUE(copy_file(marker_program(), current / "qvx_current_marker.exe"));
  CurrentDir cd(current.path());
  PathPrefix path(L".;" + widen(current.path()) + L";" + widen(exe_dir()));
  struct Case {
    const char* program;
    const char* marker;
  };
  const Case cases[] = {
      {"qvx_marker.exe", "own.txt"},
      {"qvx_marker", "own_no_extension.txt"},
      {"qvx_current_marker.exe", "current.txt"},
      {".\\qvx_current_marker.exe", "current_relative.txt"},
  };
  for (const Case& c : cases) launch_command(Text(c.program) + " " + quoted(out / c.marker) + " 0", true, true);
  for (const Case& c : cases) {
    EXPECT_FALSE(read_marker(out / c.marker, 300).found) << c.program << " was started";
  }
  // A system program is still found, in the system folder.
  const Text by_cmd = out / "cmd.txt";
  launch_command("cmd /c echo cmd> " + quoted(by_cmd), true, true);
  EXPECT_TRUE(file_exists(by_cmd));
}

TEST(CommandLauncher, WithoutWaitReturnsWhileTheProgramRuns) {
  ScratchDir dir("qvx_launcher_nowait");
  ScratchDir tools("qvx_launcher_nowait_tools");
  ASSERT_TRUE(copy_file(marker_program(), tools / "qvx_path_marker.exe"));
  PathPrefix path(widen(tools.path()));
  const Text by_process = dir / "process.txt";
  const Text by_shell = dir / "shell.txt";
  launch_command("qvx_path_marker.exe " + quoted(by_process) + " 1500", false, true);
  EXPECT_FALSE(file_exists(by_process));
  launch_command(quoted(marker_program()) + " " + quoted(by_shell) + " 1500", false, false);
  EXPECT_FALSE(file_exists(by_shell));

  const Marker p = read_marker(by_process, 15000);
  const Marker s = read_marker(by_shell, 15000);
  ASSERT_TRUE(p.found);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(p.show, SW_HIDE);
  EXPECT_EQ(s.show, SW_SHOWNORMAL);
}

TEST(CommandLauncher, AProgramThatCannotStartIsSkippedWithoutAQuestion) {
  // No error window may appear (it would hold the installation), and there is nothing to wait
  // for: each call returns at once.
  const DWORD start = GetTickCount();
  launch_command("C:\\qvx no such dir\\nothing.exe /x", true, true);
  launch_command("qvx_no_such_program.exe", true, false);
  launch_command("", true, false);
  EXPECT_LT(GetTickCount() - start, 10000u);
}

class RunProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.install_dir = install.path();
    set_progress_line_sink([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override { set_progress_line_sink(nullptr); }

  ScratchDir install{"qvx 安装 目录"};
  ScratchDir out{"qvx_run_out"};
  SetupState s;
  std::vector<Text> lines;
};

TEST_F(RunProgramsTest, RelativeAndExternalCommandsThenUninstallCommandsIntoUninstIni) {
  ASSERT_TRUE(copy_file(marker_program(), install / "marker.exe"));
  const Text relative_marker = out / "relative.txt";
  const Text external_marker = out / "external.txt";
  s.run_files = {"marker.exe " + quoted(relative_marker) + " 200 相对",
                 quoted(marker_program()) + " " + quoted(external_marker) + " 200 外部"};
  s.run_external_flags = {"假", "真"};
  s.run_hidden_flags = {1, 0};
  s.run_wait_flags = {1, 1};
  s.uninstall_run_files = {"cleanup.exe /u", "C:\\Tools\\x.exe -q"};
  s.uninstall_run_external_flags = {"假", "真"};
  s.uninstall_run_hidden_flags = {1, 0};
  s.uninstall_run_wait_flags = {0, 1};

  const Bytes record = Bytes("卸载路径\x01") + "C:\\P\\a.txt\r\nC:\\P\\uninst.exe\r\n" + "卸载路径end";
  const Bytes before = "[软件卸载配置]\r\n软件名称=示例\r\n" + record + "\r\n";
  const Text uninst_ini = install / "uninst.ini";
  ASSERT_TRUE(write_file(uninst_ini, before));

  run_programs(s);

  EXPECT_EQ(lines, (std::vector<Text>{"运行程序: " + s.run_files[0], "运行程序: " + s.run_files[1]}));
  // Both were waited for, so both markers are there already.
  const Marker r = read_marker(relative_marker);
  const Marker e = read_marker(external_marker);
  ASSERT_TRUE(r.found);
  ASSERT_TRUE(e.found);
  EXPECT_EQ(r.args, std::vector<Text>{"相对"});
  EXPECT_EQ(r.show, SW_HIDE);
  EXPECT_EQ(e.args, std::vector<Text>{"外部"});
  EXPECT_EQ(e.show, SW_SHOWNORMAL);

  const Bytes after = read_file(uninst_ini);
  auto value = [&](const char* key) { return ini::get_value(after, "卸载时运行命令", key); };
  EXPECT_EQ(value("欲运行的次数"), "2");
  EXPECT_EQ(value("是否外部运行1"), "假");
  EXPECT_EQ(value("参数运行文件名1"), "cleanup.exe /u");
  EXPECT_EQ(value("是否隐藏窗口1"), "真");
  EXPECT_EQ(value("是否等待返回1"), "假");
  EXPECT_EQ(value("是否外部运行2"), "真");
  EXPECT_EQ(value("参数运行文件名2"), "C:\\Tools\\x.exe -q");
  EXPECT_EQ(value("是否隐藏窗口2"), "假");
  EXPECT_EQ(value("是否等待返回2"), "真");
  // The rest of the file, keyed record included, is as it was.
  EXPECT_TRUE(after.starts_with(before)) << after;
  EXPECT_EQ(find_record(after, "卸载路径"), find_record(before, "卸载路径"));
}

TEST_F(RunProgramsTest, NoUninstallCommandsStillWritesTheCount) {
  const Text uninst_ini = install / "uninst.ini";
  ASSERT_TRUE(write_file(uninst_ini, "[软件卸载配置]\r\n软件名称=示例\r\n"));
  run_programs(s);
  EXPECT_EQ(ini::get_value(read_file(uninst_ini), "卸载时运行命令", "欲运行的次数"), "0");
  EXPECT_TRUE(lines.empty());
}

TEST_F(RunProgramsTest, WithoutUninstIniNothingIsStored) {
  s.uninstall_run_files = {"cleanup.exe"};
  s.uninstall_run_external_flags = {"假"};
  s.uninstall_run_hidden_flags = {0};
  s.uninstall_run_wait_flags = {0};
  run_programs(s);
  EXPECT_FALSE(file_exists(install / "uninst.ini"));
}

}  // namespace
}  // namespace qvx
