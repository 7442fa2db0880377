// Moving between pages, the installation check, the finished page and the exit question.
#include <algorithm>

#include "core/dll_args.h"
#include "core/md5_text.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

namespace w = wizard;

// Drives the wizard through its window and checks where it ends up: the page reached, the notices
// sent to hosts, the boxes shown and the exit codes recorded. Each test builds a WizardRun, writes
// data.ini, calls create() and then acts on the window or lets its messages run. The configuration
// and any command-line state must be in place before create(), and an answerer before the step
// that opens a box, which would otherwise wait for a user. Pages count 0 welcome, 1 licence, 2
// components, 3 folder, 4 installing, 5 finished; pages the configuration leaves out are skipped.
Text data_ini(std::string_view extra_main, bool components, bool folder) {
  // extra_main lands inside the main section, just before the next heading, so it must consist of
  // whole lines ending in CRLF; without the last line end the heading would be glued to the value.
  // Callers append further sections or the readme block after the returned text.
  return Text("[Zorv软件安装配置]\r\nZorv软件名称=App\r\n软件版本=1.0\r\nsafe=archivepw\r\n") + Text(extra_main) +
         "[界面_可视]\r\n选择组件可视=" + (components ? "真" : "假") + "\r\n浏览目录可视=" + (folder ? "真" : "假") +
         "\r\n";
}

// A record is its name, a byte 1, the text, then the name again followed by "end". Its presence in
// data.ini brings in the licence page. The \x01 escape ends here because the next character is no
// hexadecimal digit; a text starting with "a" or "1" would be swallowed into the escape.
constexpr std::string_view kReadme = "自述文本_开始\x01许可条款自述文本_开始end";

Text upper(Text s) {
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
  // which a plain char can hold.
  for (char& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool is_default(WizardRun& run, std::string_view button) {
  // The low four bits of a button's style are its type, so the mask keeps window styles and flags
  // out of the comparison: 0x50010001 leaves 1, which is BS_DEFPUSHBUTTON.
  return (GetWindowLongW(run[button].hwnd(), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
}

TEST(WizardNavigation, WelcomeFolderAndBackWithPagesOneZeroZeroOne) {
  WizardRun run("qvx_nav_folder");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", false, true));
  run.create();
  // There is no licence text and the components page is switched off, so entries 1 and 2 are 0 and
  // a single step forward from page 0 lands on page 3.
  ASSERT_EQ(run.state.page_shown.to_vector(), (std::vector<std::int32_t>{1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(run.page(), 0);
  EXPECT_FALSE(run[w::kBackButton].visible());
  EXPECT_EQ(run[w::kNextButton].text(), "下一步(&N)");
  EXPECT_TRUE(is_default(run, w::kNextButton));

  run.press(w::kNextButton);
  EXPECT_EQ(run.page(), 3);
  EXPECT_TRUE(run[w::kBackButton].visible());
  EXPECT_TRUE(run[w::kBackButton].enabled());
  EXPECT_EQ(run[w::kBackButton].text(), "上一步(&P)");
  // The caption changes because the folder is the last page before the installation; pressing the
  // same button here would install.
  EXPECT_EQ(run[w::kNextButton].text(), "安装(&I)");
  EXPECT_TRUE(IsWindowVisible(run[w::kPathEdit].hwnd()));
  EXPECT_FALSE(IsWindowVisible(run[w::kWelcomeBody].hwnd()));

  run.press(w::kBackButton);
  EXPECT_EQ(run.page(), 0);
  EXPECT_FALSE(run[w::kBackButton].visible());
  EXPECT_EQ(run[w::kNextButton].text(), "下一步(&N)");

  // Each move told the hosts: the button press (1002), then the new page (1001).
  const std::vector<Text> expected = {
      "消息，整数型，1002\r\n参数一，整数型，0\r\n参数二，整数型，1\r\n",
      "，整数型，1001\r\n，整数型，3\r\n",
      "消息，整数型，1002\r\n参数一，整数型，3\r\n参数二，整数型，-1\r\n",
      "，整数型，1001\r\n，整数型，0\r\n",
  };
  // Only the two kinds of move notice are kept, so other notices cannot upset the comparison. The
  // order counts: a 1002 carries the page being left and the direction, 1 or -1, and its 1001
  // carries the page reached.
  std::vector<Text> moves;
  for (const Text& n : run.notices) {
    if (contains(n, "1001") || contains(n, "1002")) moves.push_back(n);
  }
  EXPECT_EQ(moves, expected);
  EXPECT_EQ(run.installs, 0);
}

TEST(WizardNavigation, EnterMovesOnAndEscapeAsksToLeave) {
  WizardRun run("qvx_nav_keys");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", true, false));
  run.create();
  // The message loop hands keys to the form's dialog navigation first.
  auto key = [&](WPARAM vk) {
    // The message goes to whichever control has the focus, as a real key press would. It is
    // dispatched directly only when the dialog navigation did not take it, so no key is handled
    // twice.
    MSG msg{GetFocus(), WM_KEYDOWN, vk, 0, 0, {}};
    if (!run.wizard->form().is_dialog_message(msg)) DispatchMessageW(&msg);
    pump_for(30);
  };
  key(VK_RETURN);
  // Without licence text page 1 is left out, so Enter on the welcome page reaches the components
  // page in one step.
  EXPECT_EQ(run.page(), 2);
  // Escape opens a box that blocks until it is closed, so the answerer has to exist before the key
  // is sent. The answer No must leave page 2 in place.
  auto answerer = answer_dialogs({{IDNO}});
  key(VK_ESCAPE);
  ASSERT_EQ(answerer->seen().size(), 1u);
  EXPECT_EQ(answerer->seen()[0].text, "当前未完成安装 App1.0，是否退出安装？");
  EXPECT_EQ(run.page(), 2);
}

TEST(WizardNavigation, AcceptingTheLicenceInstallsWhenNoFolderPageFollows) {
  WizardRun run("qvx_nav_licence");
  // The folder is written with a small drive letter and a trailing backslash on purpose, so that
  // the check of install_dir below can show both being normalised. With components and folder
  // switched off, the licence is the last page before the installation.
  run.file("data.ini", data_ini("安装位置=c:\\App\\\r\n", false, false) + Text(kReadme));
  run.create();
  ASSERT_EQ(run.state.page_shown.to_vector(), (std::vector<std::int32_t>{1, 1, 0, 0, 1, 1}));
  run.press(w::kNextButton);
  EXPECT_EQ(run.page(), 1);
  EXPECT_EQ(run[w::kNextButton].text(), "我接受(&I)");
  // The accept button loses the default style that Next has on the welcome page, so it is not the
  // button Enter is meant for.
  EXPECT_FALSE(is_default(run, w::kNextButton));

  run.press(w::kNextButton);
  EXPECT_EQ(run.installs, 1);
  EXPECT_EQ(run.page(), 5);
  EXPECT_TRUE(run[w::kNextButton].enabled());
  EXPECT_EQ(run.state.install_dir.str(), "C:\\App");  // normalised when the installation starts
  // With no password digest in the configuration, the password handed to the installation is the
  // "safe" value from data_ini.
  EXPECT_EQ(run.state.install_password, "archivepw");
}

TEST(WizardNavigation, EmptyPathAsksAndStays) {
  WizardRun run("qvx_nav_empty_path");
  // The configured folder is a lone backslash. It counts as an empty path, so a value that is
  // present but names no folder is refused as well.
  run.file("data.ini", data_ini("安装位置=\\\r\n", false, true));
  run.create();
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 3);
  {
    auto answerer = answer_dialogs({{IDOK}});
    run.press(w::kNextButton);
    const auto seen = answerer->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "请先填写好完整的安装路径后再执行下一步操作！");
    EXPECT_EQ(seen[0].caption, "App1.0-安装向导");
  }
  EXPECT_EQ(run.installs, 0);
  EXPECT_EQ(run.page(), 3);
  // A refused check must leave the page usable: same caption and both buttons enabled, so the user
  // can correct the path and press again.
  EXPECT_EQ(run[w::kNextButton].text(), "安装(&I)");
  EXPECT_TRUE(run[w::kNextButton].enabled());
  EXPECT_TRUE(run[w::kBackButton].enabled());
  EXPECT_EQ(run.wizard->last_check_failure(), CheckFailure::empty_path);
}

TEST(WizardNavigation, AFolderNameWithoutGbkFormIsRefusedOnTheFolderPage) {
  WizardRun run("qvx_nav_not_gbk");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", false, true));
  run.create();
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 3);
  // A user folder typed with a German and a Korean name: GBK has neither character.
  SetWindowTextW(run[w::kPathEdit].hwnd(), L"C:\\Users\\J\u00f6rg\\\ud55c\uae00");
  {
    auto answerer = answer_dialogs({{IDOK}});
    run.press(w::kNextButton);
    const auto seen = answerer->seen();
    ASSERT_EQ(seen.size(), 1u);
    // The box must name the real cause. The path is neither empty nor malformed, so the failure
    // recorded below is path_not_gbk and not empty_path.
    EXPECT_EQ(seen[0].text, wizard::kPathNotGbkMessage);
  }
  EXPECT_EQ(run.installs, 0);
  EXPECT_EQ(run.page(), 3);
  EXPECT_EQ(run.wizard->last_check_failure(), CheckFailure::path_not_gbk);
  // A Chinese name is fine.
  SetWindowTextW(run[w::kPathEdit].hwnd(), L"C:\\\u5e94\u7528");
  run.press(w::kNextButton);
  EXPECT_EQ(run.installs, 1);
}

TEST(WizardNavigation, TestModeEndsAfterThePathCheck) {
  WizardRun run("qvx_nav_test_mode");
  run.file("data.ini", data_ini("", false, true));
  // The argument has to be set before create(). It lets the wizard run up to the path check and
  // then end with exit code 0 in place of installing.
  run.state.command_args = {"test"};
  run.create();
  run.press(w::kNextButton);
  {
    auto answerer = answer_dialogs({{IDOK}});  // the path is checked first
    run.press(w::kNextButton);
    EXPECT_EQ(answerer->seen().size(), 1u);
  }
  // A failed path check does not end the test mode: the wizard stays open, and only the second
  // press, with a folder filled in, records the exit code.
  EXPECT_TRUE(run.exit_codes.empty());
  run[w::kPathEdit].set_text("C:\\App");
  run.press(w::kNextButton);
  EXPECT_EQ(run.exit_codes, (std::vector<int>{0}));
  EXPECT_EQ(run.installs, 0);
}

// Runs one wizard for each password case. The configuration holds only the MD5 text of the
// password, and the wizard compares it with the digest of what was typed.
TEST(WizardNavigation, InstallPasswordDigest) {
  struct Case {
    const char* what;
    Text digest;
    DialogAnswerer::Answer answer;
    bool installs;
    Text install_password;
  };
  // A cancelled box counts as an empty password, so it passes only where the digest is that of the
  // empty text. The comparison is exact: md5_text writes lower-case digits, and the same digest in
  // capitals is refused even for the right password.
  const Case cases[] = {
      {"right password", md5_text("秘密"), {IDOK, Text("秘密")}, true, "秘密"},
      {"wrong password", md5_text("秘密"), {IDOK, Text("secret")}, false, ""},
      {"cancelled box, digest of the empty password", md5_text(""), {IDCANCEL}, true, ""},
      {"cancelled box", md5_text("秘密"), {IDCANCEL}, false, ""},
      {"upper-case digest of the right password", upper(md5_text("秘密")), {IDOK, Text("秘密")}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WizardRun run("qvx_nav_password");
    run.file("data.ini", data_ini("安装位置=C:\\App\r\n安装密码=" + c.digest + "\r\n", false, true));
    run.create();
    run.press(w::kNextButton);
    // The first press only moves from welcome to the folder page. The answerer is made after it,
    // so the one box it counts belongs to the second press, which starts the check.
    auto answerer = answer_dialogs({c.answer});
    run.press(w::kNextButton);
    const auto seen = answerer->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "请输入安装程序的密码才可继续安装");
    EXPECT_TRUE(seen[0].masked);
    EXPECT_EQ(run.installs, c.installs ? 1 : 0);
    EXPECT_EQ(run.page(), c.installs ? 5 : 3);
    // The typed password replaces the "safe" value archivepw as the installation password. That
    // holds for the cancelled box too, where the result is empty.
    if (c.installs) {
      EXPECT_EQ(run.state.install_password, c.install_password);
    }
  }
}

TEST(WizardNavigation, HostVetoKeepsThePage) {
  WizardRun run("qvx_nav_veto");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", true, true));
  run.answer = [](std::string_view notice) {
    // Two hosts: the first has no notice export, the second refuses every move.
    return contains(notice, "1002") ? std::vector<std::int32_t>{-1, 1} : std::vector<std::int32_t>{-1, 0};
  };
  run.create();
  run.press(w::kNextButton);
  EXPECT_EQ(run.page(), 0);
  run.answer = nullptr;
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 2);
  run.answer = [](std::string_view notice) {
    return contains(notice, "1002") ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{};
  };
  // The veto covers moves backwards too. Page 2 was reached only because the answer was cleared in
  // between.
  run.press(w::kBackButton);
  EXPECT_EQ(run.page(), 2);
}

TEST(WizardNavigation, PageChangeHookGetsTheNewPosition) {
  WizardRun run("qvx_nav_hook");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", true, false));
  run.create();
  // The hook is set after create(), so the single recorded call can only come from the press.
  run.state.page_change_hook = 0x1234;
  run.press(w::kNextButton);
  ASSERT_EQ(run.hook_calls.size(), 1u);
  EXPECT_EQ(run.hook_calls[0].first, 0x1234u);
  // The hook receives fifteen values: the new page first, here 2 because the licence page is
  // skipped, and zeros in the rest.
  std::array<std::uintptr_t, 15> expected{};
  expected[0] = 2;
  EXPECT_EQ(run.hook_calls[0].second, expected);
}

TEST(WizardNavigation, FinishedPageOpensTickedOptionsAndEnds) {
  WizardRun run("qvx_nav_finished");
  const Text install_dir = run.dir() / "安装目录";
  ASSERT_TRUE(create_directory(install_dir));
  const Text probe = exe_dir() + "\\open_probe.exe";
  // The probe is copied into the installation folder because the option names it by file name
  // only. The marker file appears beside the program that ran, so finding it there proves that the
  // copy was started and not the original.
  ASSERT_TRUE(write_file(install_dir + "\\open_probe.exe", read_file(probe))) << probe;
  run.file("data.ini", data_ini("安装位置=" + install_dir + "\r\n", false, false) +
                           "[完成后选项_执行程序]\r\n显示=真\r\n文件路径=open_probe.exe\r\n选项标题=打开\r\n"
                           "[完成后选项_访问网络]\r\n显示=真\r\n网页地址=http://example.invalid/\r\n选项标题=网站\r\n");
  run.create();
  run.press(w::kNextButton);  // welcome -> installing -> finished
  ASSERT_EQ(run.page(), 5);
  ASSERT_EQ(run.state.finish_option_boxes.size(), 2u);
  // Each entry pairs a window handle, stored as an integer, with a control id; the handle is
  // enough to click the box.
  const auto box = reinterpret_cast<HWND>(run.state.finish_option_boxes[0].first);
  EXPECT_TRUE(IsWindowVisible(box));
  SendMessageW(box, BM_CLICK, 0, 0);  // tick the first; the web address stays unticked
  run.press(w::kNextButton);
  EXPECT_EQ(run.exit_codes, (std::vector<int>{0}));
  const Text marker = install_dir + "\\opened.txt";
  // The shell starts the probe as a separate process, so the marker may appear after press() has
  // returned. The loop waits up to 200 times 50 ms, ten seconds in all.
  for (int i = 0; i < 200 && !file_exists(marker); ++i) Sleep(50);
  EXPECT_TRUE(file_exists(marker));
}

TEST(WizardNavigation, FinishedPageWithoutOptionsJustEnds) {
  WizardRun run("qvx_nav_finished_plain");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", false, false));
  run.create();
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 5);
  run.press(w::kNextButton);
  EXPECT_EQ(run.exit_codes, (std::vector<int>{0}));
}

TEST(WizardNavigation, ExitQuestionOnCancelAndClose) {
  WizardRun run("qvx_nav_exit");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n", true, true));
  run.create();
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 2);
  {
    auto answerer = answer_dialogs({{IDNO}});
    run.press(w::kCancelButton);
    const auto seen = answerer->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "当前未完成安装 App1.0，是否退出安装？");
    EXPECT_EQ(seen[0].caption, "App1.0-安装向导");
  }
  // Hosts are told the answer even when it is No: the last number is 0 for No and 1 for Yes.
  EXPECT_EQ(run.notices.back(), "，整数型，1003……，整数型，0");
  EXPECT_EQ(run.page(), 2);
  EXPECT_TRUE(run[w::kBackButton].visible());
  EXPECT_TRUE(run.exit_codes.empty());

  // Yes, but a host objects: the wizard stays.
  run.answer = [](std::string_view notice) {
    // A host can veto leaving just as it can veto a page move: one answer of 1 to notice 1003
    // overrides the user's Yes.
    return contains(notice, "1003") ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{};
  };
  {
    auto answerer = answer_dialogs({{IDYES}});
    SendMessageW(run.wizard->window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(answerer->seen().size(), 1u);
  }
  EXPECT_EQ(run.notices.back(), "，整数型，1003……，整数型，1");
  EXPECT_TRUE(run.exit_codes.empty());
  EXPECT_TRUE(IsWindow(run.wizard->window()));

  // Yes, nobody objects: the process ends as cancelled. Closing never destroys the window.
  run.answer = nullptr;
  {
    auto answerer = answer_dialogs({{IDYES}});
    SendMessageW(run.wizard->window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(answerer->seen().size(), 1u);
  }
  EXPECT_EQ(run.exit_codes, (std::vector<int>{1}));
  EXPECT_TRUE(IsWindow(run.wizard->window()));
}

TEST(WizardNavigation, ClosingTheFinishedPageExitsWithTheOutcomeOfTheInstallation) {
  // Confirmed with Yes on the finished page: 0 after a complete installation, 2 after a failed
  // one (a cancel before installing stays 1, above).
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "complete");
    WizardRun run("qvx_nav_finished_close");
    run.file("data.ini", data_ini("安装位置=C:\\App\r\n", false, false));
    run.create();
    if (failed) {
      // The installation is replaced by one that reports a failure from within the press. The
      // wizard still goes on to page 5, and the later close must remember the failure.
      run.install_with = [&](SetupState&) { run.wizard->show_installation_failure("测试失败"); };
    }
    {
      // In the complete case no box appears and this answerer stays idle. Its own scope ends
      // before the close question, which gets a new answerer with a fresh count.
      auto answerer = answer_dialogs({{IDOK}});  // the failure box
      run.press(w::kNextButton);
    }
    ASSERT_EQ(run.page(), 5);
    {
      auto answerer = answer_dialogs({{IDYES}});
      SendMessageW(run.wizard->window(), WM_CLOSE, 0, 0);
      EXPECT_EQ(answerer->seen().size(), 1u);
    }
    EXPECT_EQ(run.exit_codes, (std::vector<int>{failed ? 2 : 0}));
  }
}

TEST(WizardNavigation, DirectModeInstallsRightAfterCreation) {
  WizardRun run("qvx_nav_direct");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n安装模式=直接安装\r\n", true, true));
  run.create();
  EXPECT_EQ(run.installs, 0);
  // The installation is started by a timer, so it needs messages to be pumped; create() alone must
  // not run it. The wait is limited to about two seconds.
  for (int i = 0; i < 100 && run.installs == 0; ++i) pump_for(20);
  EXPECT_EQ(run.installs, 1);
  EXPECT_EQ(run.page(), 5);
  // The timer must be stopped once it has fired, or the installation would be started again.
  EXPECT_EQ(run[w::kTimer].timer_period(), 0u);
}

TEST(WizardNavigation, BackgroundModeRunsHiddenAndEndsWhenTheCheckFails) {
  // Nobody answers a box in the background: only the password prompt may wait. The answerer
  // stands by so that a box shown by mistake is counted instead of hanging the test.
  struct Case {
    const char* what;
    Text main;
    std::size_t boxes;
    int installs;
    std::vector<int> exit_codes;
  };
  // The exit code tells the causes apart: 2 when the check fails for want of a folder, 1 when the
  // user cancels the password box. A successful run records none here.
  const Case cases[] = {
      {"installs", "安装位置=C:\\App\r\n", 0, 1, {}},
      {"no folder", "", 0, 0, {2}},
      {"password box cancelled", "安装位置=C:\\App\r\n安装密码=" + md5_text("x") + "\r\n", 1, 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WizardRun run("qvx_nav_background");
    run.file("data.ini", data_ini(c.main + "安装模式=后台安装\r\n", true, true));
    // Made before create(), because the background run begins without any press. The second answer
    // is there for a box beyond the expected one.
    auto answerer = answer_dialogs({{IDCANCEL}, {IDCANCEL}});
    run.create();
    pump_for(300);
    EXPECT_EQ(answerer->seen().size(), c.boxes);
    EXPECT_EQ(run.installs, c.installs);
    EXPECT_EQ(run.exit_codes, c.exit_codes);
    EXPECT_FALSE(IsWindowVisible(run.wizard->window()));
  }
}

TEST(WizardNavigation, ACloseRequestInTheBackgroundCancelsWithoutAsking) {
  WizardRun run("qvx_nav_background_close");
  run.file("data.ini", data_ini("安装位置=C:\\App\r\n安装模式=后台安装\r\n", true, true));
  run.create();
  // The answer is No on purpose: if the question were asked after all, the wizard would stay and
  // the expected exit code would be missing.
  auto answerer = answer_dialogs({{IDNO}});
  SendMessageW(run.wizard->window(), WM_CLOSE, 0, 0);
  pump_for(300);
  EXPECT_TRUE(answerer->seen().empty());
  EXPECT_EQ(run.exit_codes, (std::vector<int>{1}));
  // Hosts receive the same notice as after a Yes, although nobody was asked. The whole list is
  // searched because its place among the notices does not matter.
  EXPECT_TRUE(std::find(run.notices.begin(), run.notices.end(), notice::exit_answered(true)) != run.notices.end());
}

}  // namespace
}  // namespace qvx::test
