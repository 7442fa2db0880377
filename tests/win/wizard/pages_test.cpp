// The wizard's pages as a configuration fills them: texts, placeholders, GUItext.ini, page
// table, settings, option boxes.
#include "core/compressed_data.h"
#include "core/md5_text.h"
#include "platform/registry.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

namespace w = wizard;

// Builds a wizard from configuration files and checks what it made of them: control texts, the
// page table, the settings in SetupState and the option boxes of the finished page. The helpers
// supply one full data.ini and a GUItext.ini that overrides some texts; other tests write their
// own small configuration or none. Files, command-line switches and start failures are set before
// create(), and the results are read from run.state and the controls afterwards. The last tests
// cover starts that must end at once, with an exit code and without the wizard window appearing.
constexpr std::string_view kLicence = "第一条 授权\r\n第二条 责任";

Text full_data_ini() {
  // The second shortcut has a name but no target, and the finished-page option for the readme is
  // present but hidden; tests below rely on both. The licence record follows the last section and
  // is not a key of it.
  return Text(
             "[Zorv软件安装配置]\r\n"
             "Zorv软件名称=演示软件\r\n"
             "公司名称=演示公司\r\n"
             "浏览目录自动添加=演示软件\r\n"
             "安装位置=C:\\Program Files\\演示软件\r\n"
             "软件版本=2.1\r\n"
             "安装密码=\r\n"
             "包内的程序名=app.exe\r\n"
             "是否生成卸载程序=1\r\n"
             "safe=pw\r\n"
             "自动添加路径=真\r\n"
             "安装模式=正常安装\r\n"
             "安装后是否显示完成界面=真\r\n"
             "基本组件勾选=真，假，真\r\n"
             "[界面_可视]\r\n"
             "选择组件可视=真\r\n"
             "浏览目录可视=真\r\n"
             "[新建快捷方式参数]\r\n"
             "欲运行的次数=2\r\n"
             "参数快捷方式名1=演示\r\n"
             "参数文件名1=app.exe\r\n"
             "参数生成位置1=桌面\r\n"
             "参数是否卸载1=真\r\n"
             "参数快捷方式名2=说明\r\n"
             "[解压后运行的参数]\r\n"
             "欲运行的次数=1\r\n"
             "是否外部运行1=假\r\n"
             "参数运行文件名1=setup.bat\r\n"
             "是否隐藏窗口1=真\r\n"
             "是否等待返回1=假\r\n"
             "[完成后选项_主运行程序]\r\n"
             "显示=真\r\n"
             "[完成后选项_执行程序]\r\n"
             "显示=假\r\n"
             "文件路径=readme.txt\r\n"
             "选项标题=查看说明\r\n"
             "[完成后选项_访问网络]\r\n"
             "显示=真\r\n"
             "网页地址=http://example.invalid/\r\n"
             "选项标题=访问网站\r\n") +
         "自述文本_开始\x01" + Text(kLicence) + "自述文本_开始end";
}

// GUItext.ini: the caption and "欢迎1" hold placeholders ("欢迎1" twice); "协议0" is missing; "组件1" is always
// rewritten by the fixed wording; "安装1" wins over the subtitle the settings made.
Text gui_text() {
  // Records follow each other without a separator; each is closed by its own name and "end". In
  // the texts "Zorv软件" stands for the product name and "版本" for the version, so "Zorv软件版本 安装"
  // becomes "演示软件2.1 安装", while a space between the two placeholders is kept.
  return Text("窗口标题\x01Zorv软件版本 安装窗口标题end") + "欢迎0\x01欢迎安装 Zorv软件 版本欢迎0end" +
         "欢迎1\x01Zorv软件版本 简介：Zorv软件版本。欢迎1end" +
         "组件1\x01不会出现组件1end" +
         "安装1\x01请稍候。安装1end";
}

TEST(WizardPages, TextsOfEveryPageFromAFullConfiguration) {
  WizardRun run("qvx_pages_full");
  run.file("data.ini", full_data_ini());
  run.file("GUItext.ini", gui_text());
  run.create();

  const Text copyright = run[w::kCopyrightFolder].text();
  // Nine bytes are the four two-byte GBK characters of the company name and a space. Only this
  // start is compared; for the rest it is enough that no placeholder is left, and the table below
  // then expects the same line on the other pages.
  EXPECT_EQ(copyright.substr(0, 9), "演示公司 ");
  EXPECT_FALSE(contains(copyright, "Zorv"));
  struct Expected {
    std::string_view control;
    std::string_view text;
  };
  // The table mixes three sources: texts from GUItext.ini, wording the wizard makes from the
  // settings, and designed texts that stay as they are. Where a record and the made wording
  // compete, the row shows which one wins.
  const Expected expected[] = {
      {w::kWindow, "演示软件2.1 安装"},
      {w::kWelcomeTitle, "欢迎安装 演示软件 2.1"},
      {w::kWelcomeBody, "演示软件2.1 简介：演示软件2.1。"},
      {w::kLicenceTitle, "许可证协议"},  // no record: the designed text stays
      {w::kLicenceSubtitle, "在安装“演示软件”之前，请阅读授权协议"},
      {w::kLicenceText, kLicence},
      {w::kComponentsTitle, "选择组件"},
      {w::kComponentsSubtitle, "选择你想要安装“演示软件2.1“的那些功能。"},
      {w::kFolderSubtitle, "选择“演示软件2.1”的安装文件夹"},
      {w::kFolderHint,
       "安装向导将安装 “演示软件2.1” 在下列文件夹。要安装到不同文件夹，单击 [浏览] 并选择其他的文件夹。"
       "单击 [安装] 开始安装进程。"},
      {w::kInstallingSubtitle, "请稍候。"},
      {w::kFinishedTitle, "已完成 演示软件 2.1-安装程序"},
      {w::kFinishedBody, "“演示软件 2.1”已安装在您的系统。\r\n单击 [完成] 关闭此向导。"},
      {w::kPathEdit, "C:\\Program Files\\演示软件"},
      {w::kCopyrightComponents, copyright},
      {w::kCopyrightLicence, copyright},
      {w::kCopyrightInstalling, copyright},
      {w::kSpareCopyright, "演示公司"},
      {w::kPages, "备用_选择夹窗口"},
  };
  // The control name is added to the message because one loop checks all rows, and a failure would
  // otherwise not tell which control was wrong.
  for (const Expected& e : expected) EXPECT_EQ(run[e.control].text(), e.text) << e.control;

  // Every page takes part; positions are the fixed order.
  EXPECT_EQ(run.state.page_shown.to_vector(), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1}));
  for (std::size_t p = 0; p < kPageCount; ++p) EXPECT_EQ(run.state.page_table[p].tab_position, static_cast<int>(p));
  EXPECT_EQ(run.page(), 0);
  // IsWindowVisible also needs every parent to be visible, so this shows that the page can really
  // be seen and not only that its own flag is set.
  EXPECT_TRUE(IsWindowVisible(run[w::kWelcomeFrame].hwnd()));
  EXPECT_FALSE(IsWindowVisible(run[w::kLicenceFrame].hwnd()));
}

TEST(WizardPages, SettingsAndFinishedPageOptions) {
  WizardRun run("qvx_pages_settings");
  run.file("data.ini", full_data_ini());
  // The registry text is stored compressed, so the test packs it the same way and expects the
  // original back, Chinese character included.
  run.file("QVXREG.db", compress_data("HKEY_CURRENT_USER\\Software\\Demo 值"));
  run.create();
  EXPECT_EQ(run.state.registry_data, "HKEY_CURRENT_USER\\Software\\Demo 值");
  const SetupState& s = run.state;
  EXPECT_EQ(s.product_name, "演示软件");
  EXPECT_EQ(s.install_dir.str(), "C:\\Program Files\\演示软件");
  EXPECT_EQ(s.browse_append_name.str(), "演示软件");
  // Switches become numbers: 真 and 1 give 1, 假 gives 0, and a missing key gives -1, as the bare
  // configuration below shows for the finished page.
  EXPECT_EQ(s.make_uninstaller, 1);
  EXPECT_EQ(s.archive_password, "pw");
  EXPECT_EQ(s.auto_add_path, 1);
  EXPECT_EQ(s.install_mode, "正常安装");
  EXPECT_EQ(s.show_finish_page, 1);
  // The list is split at full-width commas, and its entries stay text and are not turned into
  // numbers.
  EXPECT_EQ(s.base_component_checks, (std::vector<Text>{"真", "假", "真"}));
  ASSERT_EQ(s.shortcut_list.size(), 2u);
  EXPECT_EQ(s.shortcut_list[0].name, "演示");
  EXPECT_EQ(s.shortcut_list[0].location, "桌面");
  EXPECT_TRUE(s.shortcut_list[0].remove_at_uninstall);
  EXPECT_EQ(s.shortcut_list[1].name, "说明");
  EXPECT_EQ(s.shortcut_list[1].target, "");  // a count beyond the numbered keys reads empty
  EXPECT_EQ(s.run_files, (std::vector<Text>{"setup.bat"}));
  // The flags of one run command are not stored alike: the external flag keeps its text, while the
  // hidden and wait flags become numbers. Code that reads them must compare accordingly.
  EXPECT_EQ(s.run_external_flags, (std::vector<Text>{"假"}));
  EXPECT_EQ(s.run_hidden_flags, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(s.run_wait_flags, (std::vector<std::int32_t>{0}));

  // Three options: three boxes at tops 132, 158 and 184, the hidden one included.
  ASSERT_EQ(s.finish_options.size(), 3u);
  ASSERT_EQ(s.finish_option_boxes.size(), 3u);
  ASSERT_EQ(s.finish_option_list.size(), 3u);
  // A file option gets the placeholder for the installation folder in front of its path, while a
  // web address is taken as it is. The first option has no title in the configuration; its caption
  // is made from product name and version, and its command from the packaged program name.
  const struct {
    std::string_view caption, command;
    int shown, top;
  } options[] = {
      {"运行 演示软件 2.1", "%安装包安装位置%\\app.exe", 1, 132},
      {"查看说明", "%安装包安装位置%\\readme.txt", 0, 158},
      {"访问网站", "http://example.invalid/", 1, 184},
  };
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(s.finish_options[j].caption, options[j].caption);
    EXPECT_EQ(s.finish_options[j].command, options[j].command);
    EXPECT_EQ(s.finish_options[j].shown, options[j].shown);
    // The same command exists twice, as text in finish_options and as a C string behind
    // finish_option_list; the two must agree.
    EXPECT_STREQ(s.finish_option_list[j]->command, s.finish_options[j].command.c_str());
    // A box can be reached by control id or by window handle, and both must lead to the same
    // window.
    const Control box = run.wizard->form().control(static_cast<int>(s.finish_option_boxes[j].second));
    EXPECT_EQ(box.hwnd(), reinterpret_cast<HWND>(s.finish_option_boxes[j].first));
    EXPECT_EQ(box.text(), options[j].caption);
    // Each box is 24 high and the next starts 26 lower, which leaves a gap of 2. The third has its
    // top at 132 + 26 * 2 = 184, whether or not the second is shown.
    EXPECT_EQ(box.place(), (Place{32, 132 + 26 * static_cast<int>(j), 288, 24}));
    // The wizard still stands on its first page here, so visible() has to report the state of the
    // box itself and not whether the user can see it now.
    EXPECT_EQ(box.visible(), options[j].shown == 1);
    EXPECT_FALSE(box.checked());
  }
  EXPECT_FALSE(run[w::kOptionModel].visible());
}

TEST(WizardPages, TenThousandShortcutsOpenAtOnceAndCountsAreCapped) {
  // Every numbered key used to read and parse the whole data.ini again, and a count was a loop
  // limit as written: this configuration kept the window from appearing for hours.
  Text ini = "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n[新建快捷方式参数]\r\n欲运行的次数=10000\r\n";
  // Keys are numbered from 1 but the list from 0, so key 10000 is checked as shortcut_list[9999]
  // below.
  for (int i = 1; i <= 10000; ++i) {
    const Text n = dec(i);
    ini += "参数快捷方式名" + n + "=快捷方式" + n + "\r\n参数文件名" + n + "=app.exe\r\n参数命令行" + n +
           "=-x\r\n参数生成位置" + n + "=%Desktop%\r\n参数是否卸载" + n + "=真\r\n快捷方式图标" + n +
           "=app.ico\r\n快捷方式描述" + n + "=说明" + n + "\r\n";
  }
  // Neither section has any numbered key, so the sizes come from the cap alone: both counts must
  // shrink to 10000. The second is the largest unsigned 32-bit number, which would be -1 if read
  // as signed, and it too has to end at the cap and not at zero.
  ini += "[解压后运行的参数]\r\n欲运行的次数=99999999\r\n[卸载时运行命令]\r\n欲运行的次数=4294967295\r\n";
  WizardRun run("qvx_pages_many");
  run.file("data.ini", ini);
  const DWORD start = GetTickCount();
  run.create();
  // Unsigned subtraction gives the right span even if the tick counter wraps to zero between the
  // two readings.
  const DWORD took = GetTickCount() - start;
  const SetupState& s = run.state;
  ASSERT_EQ(s.shortcut_list.size(), 10000u);
  EXPECT_EQ(s.shortcut_list[9999].name, "快捷方式10000");
  EXPECT_EQ(s.shortcut_list[9999].description, "说明10000");
  EXPECT_EQ(s.run_files.size(), 10000u);
  EXPECT_EQ(s.uninstall_run_files.size(), 10000u);
  // The limit of 20 seconds is generous so that a slow computer passes; it is there to catch a
  // return to reading the file once per key.
  EXPECT_LT(took, 20000u) << "the wizard took " << took << " ms to open";
}

TEST(WizardPages, BareConfigurationShowsWelcomeInstallingAndFinished) {
  WizardRun run("qvx_pages_bare");
  run.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n");
  // Unusable registry data must not stop the wizard: it opens normally and registry_data stays
  // empty.
  run.file("QVXREG.db", "not compressed data");  // does not decompress: no registry data
  run.create();
  // Only welcome, installing and finished remain. The components and folder pages need their
  // switch set to 真, so a missing key hides them.
  EXPECT_EQ(run.state.page_shown.to_vector(), (std::vector<std::int32_t>{1, 0, 0, 0, 1, 1}));
  EXPECT_EQ(run[w::kWindow].text(), "App-安装向导");
  EXPECT_EQ(run[w::kWelcomeTitle].text(), "欢迎使用 App -安装向导");
  EXPECT_EQ(run[w::kLicenceTitle].text(), "许可证协议");
  EXPECT_EQ(run.state.show_finish_page, -1);  // missing "安装后是否显示完成界面"
  EXPECT_TRUE(run.state.finish_option_boxes.empty());
  EXPECT_TRUE(run.state.readme_text.empty());
  EXPECT_TRUE(run.state.registry_data.empty());
}

TEST(WizardPages, SwitchesFromTheCommandLineWinOverTheConfiguration) {
  WizardRun run("qvx_pages_switches");
  run.file("data.ini", full_data_ini());
  // Both values are set before create() and contradict the file, which says 正常安装 and 真. If the
  // file won, the state would hold that mode and 1.
  run.state.install_mode = Text(kModeDirect);
  run.state.show_finish_page = -1;
  run.create();
  EXPECT_EQ(run.state.install_mode, "直接安装");
  EXPECT_EQ(run.state.show_finish_page, -1);
  // No messages are pumped after create(), so the timer is still waiting and can be checked before
  // it fires.
  EXPECT_EQ(run[w::kTimer].timer_period(), 1u);  // direct mode: the installation starts at once
}

TEST(WizardPages, EarlierInstallationProposesItsFolder) {
  WizardRun run("qvx_pages_registry");
  const Text key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\演示软件";
  // The key ends in the product name, which is how the earlier installation is found. It is
  // written to the real machine-wide registry, so the test needs the right to write there and
  // stops here without it.
  ASSERT_TRUE(registry_set_text(HKEY_LOCAL_MACHINE, key, "UninstallString", "D:\\Apps\\演示\\uninst.exe"));
  run.file("data.ini", full_data_ini());
  run.create();
  // The key is removed before the checks, as soon as create() has read it, so that it does not
  // stay behind on the computer or affect later tests.
  registry_delete_tree(HKEY_LOCAL_MACHINE, key);
  // The folder is the uninstaller's path without its file name, and it takes precedence over the
  // one in data.ini.
  EXPECT_EQ(run.state.install_dir.str(), "D:\\Apps\\演示");
  EXPECT_EQ(run[w::kPathEdit].text(), "D:\\Apps\\演示");
}

TEST(WizardPages, APackageThatCannotInstallSaysSoAndEndsWithTwo) {
  // No role (no mode tag block), or a setup package without its configuration: never an empty
  // wizard. The box only where someone can answer it.
  struct Case {
    const char* what;
    StartMode mode;
    bool damaged;
    Text install_mode;
    std::size_t boxes;
  };
  // Direct mode still shows the box because a user is present; only the background mode stays
  // silent. The exit code is 2 in every case, so a caller learns of the failure either way.
  const Case cases[] = {
      {"no role", StartMode::none, false, "", 1},
      {"no configuration", StartMode::setup, true, "", 1},
      {"no configuration, direct", StartMode::setup, true, Text(kModeDirect), 1},
      {"no configuration, background", StartMode::setup, true, Text(kModeBackground), 0},
      {"no role, background", StartMode::none, false, Text(kModeBackground), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WizardRun run("qvx_pages_damaged");
    run.state.start_mode = c.mode;
    run.state.package_damaged = c.damaged;
    run.state.install_mode = c.install_mode;
    auto answerer = answer_dialogs({{IDOK}});
    run.create();
    // A box that must not appear gets more time, 500 ms, so that a late one is still counted.
    pump_for(c.boxes ? 300 : 500);
    const auto seen = answerer->seen();
    ASSERT_EQ(seen.size(), c.boxes);
    // With no box expected the list is empty, and reading seen[0] would be out of range.
    if (c.boxes) {
      EXPECT_TRUE(contains(seen[0].text, "安装包已损坏或不完整")) << seen[0].text;
    }
    EXPECT_EQ(run.exit_codes, (std::vector<int>{2}));
    EXPECT_FALSE(IsWindowVisible(run.wizard->window()));
    EXPECT_EQ(run.installs, 0);
    EXPECT_TRUE(run.notices.empty());  // no package DLL was called
  }
}

TEST(WizardPages, AStartThatFailedOnThisComputerNamesTheCauseNotADamagedPackage) {
  // The system error is 0 for causes that do not come from a Windows call.
  const struct {
    StartFailure cause;
    std::uint32_t system_error;
    std::string_view message;
  } cases[] = {
      {StartFailure::no_space, ERROR_DISK_FULL, wizard::kNoSpaceMessage},
      {StartFailure::access_denied, ERROR_ACCESS_DENIED, wizard::kAccessDeniedMessage},
      {StartFailure::in_use, ERROR_SHARING_VIOLATION, wizard::kInUseMessage},
      {StartFailure::archiver_unavailable, 0, wizard::kArchiverUnavailableMessage},
      {StartFailure::key_mismatch, 0, wizard::kKeyMismatchMessage},
      {StartFailure::damaged, 0, wizard::kDamagedPackageMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cause));
    WizardRun run("qvx_pages_start_failure");
    run.state.start_mode = StartMode::setup;
    // The package is marked damaged in every case, so the recorded cause has to win over that flag
    // when the message is chosen.
    run.state.package_damaged = true;
    run.state.start_failure = c.cause;
    run.state.start_failure_system_error = c.system_error;
    auto answerer = answer_dialogs({{IDOK}});
    run.create();
    pump_for(300);
    const auto seen = answerer->seen();
    ASSERT_EQ(seen.size(), 1u);
    // Only the start is compared, which leaves room for details after the message. The next check
    // makes sure that the damage wording appears for real damage and nowhere else.
    EXPECT_TRUE(seen[0].text.starts_with(c.message)) << seen[0].text;
    EXPECT_EQ(contains(seen[0].text, "安装包已损坏"), c.cause == StartFailure::damaged) << seen[0].text;
    EXPECT_EQ(run.exit_codes, (std::vector<int>{2}));
  }
}

TEST(WizardPages, ASecondSetupOfTheProductSaysSoAndEndsWith1618) {
  for (const Text& mode : {Text(), Text(kModeBackground)}) {
    SCOPED_TRACE(mode);
    WizardRun run("qvx_pages_second");
    run.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=示例软件\r\n安装位置=C:\\App\r\n安装模式=" + mode + "\r\n");
    Text claimed;
    // Returning false plays the part of another setup that already holds this product. The name is
    // recorded to show that the claim is made with the configured product name.
    run.claim = [&](const Text& name) {
      claimed = name;
      return false;
    };
    auto answerer = answer_dialogs({{IDOK}});
    run.create();
    pump_for(300);
    EXPECT_EQ(claimed, "示例软件");
    const auto seen = answerer->seen();
    // Normal mode explains itself in one box, while background mode shows none; the exit code is
    // the same for both.
    ASSERT_EQ(seen.size(), mode.empty() ? 1u : 0u);
    if (!seen.empty()) {
      EXPECT_TRUE(contains(seen[0].text, "“示例软件”的另一个安装程序正在运行")) << seen[0].text;
    }
    // 1618 is the Windows Installer code for another installation already in progress, so
    // deployment tools that know it can try again later.
    EXPECT_EQ(run.exit_codes, (std::vector<int>{1618}));
    EXPECT_EQ(run.installs, 0);
    EXPECT_FALSE(IsWindowVisible(run.wizard->window()));
  }
}

}  // namespace
}  // namespace qvx::test
