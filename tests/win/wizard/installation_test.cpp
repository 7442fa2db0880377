// The wizard side of the installation with the real sequence and the archiver DLL: extraction
// with its progress on the installing page, the end step, failures, the clean-up.
#include <commctrl.h>

#include <cstdlib>

#include "install/extraction.h"
#include "install/sequence.h"
#include "platform/run_temporaries.h"
#include "platform/run_log.h"
#include "platform/unique_resource.h"
#include "startup/archiver_client.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

namespace w = wizard;

// The host path of the test data as Wine sees it (drive Z: is the root).
Bytes host_file(std::string_view name) {
  const char* dir = std::getenv("QVX_WIZARD_DATA");
  if (!dir) return {};
  Text path = "Z:" + Text(dir) + "/" + Text(name);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return read_file(path);
}

std::wstring utf8_to_wide(std::string_view utf8) {
  std::wstring w(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(),
                                    static_cast<int>(w.size()));
  w.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return w;
}

class Installation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static SetupState for_the_dll;
    prepare_archiver_dll(for_the_dll);
  }

  // A wizard on its folder page whose installation is the real one.
  void start(WizardRun& run, std::string_view archive, std::string_view main_extra = "") {
    ASSERT_FALSE(host_file("payload.7z").empty()) << "QVX_WIZARD_DATA is not set";
    // Outside the configuration directory, which the installation removes.
    target = std::make_unique<ScratchDir>("qvx_install_target");
    install_dir = *target / "安装目录";
    payload = run.dir() / "payload.7z";
    ASSERT_TRUE(write_file(payload, host_file(archive)));
    run.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n软件版本=1.0\r\n安装位置=" + install_dir +
                             "\r\n安装后是否显示完成界面=真\r\nsafe=secret\r\n" + Text(main_extra) +
                             "[界面_可视]\r\n浏览目录可视=真\r\n[完成后选项_执行程序]\r\n显示=真\r\n"
                             "文件路径=a.txt\r\n选项标题=打开\r\n");
    // A plain archive of format version 0.4, as volumes beside a package are: the signature
    // repair must leave it alone.
    run.state.payload_archive_path = payload;
    run.install_with = qvx::install;
    if (before_create) before_create();
    run.create();
  }

  std::function<void()> before_create;
  std::unique_ptr<ScratchDir> target;
  Text install_dir;
  Text payload;
};

TEST_F(Installation, ExtractsWithProgressAndEndsOnTheFinishedPage) {
  WizardRun run("qvx_install_ok");
  ASSERT_NO_FATAL_FAILURE(start(run, "payload.7z"));
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 3);
  run.press(w::kNextButton);

  EXPECT_EQ(read_file(install_dir + "\\a.txt"), "first\r\n");
  EXPECT_EQ(read_file(install_dir + "\\b\\c.txt"), "second\r\n");
  EXPECT_EQ(read_file(install_dir + "\\子目录\\数据.bin").size(), 200000u);
  EXPECT_EQ(run.page(), 5);
  EXPECT_EQ(run[w::kNextButton].text(), "完成(&F)");
  EXPECT_TRUE(run[w::kNextButton].enabled());
  EXPECT_FALSE(run[w::kBackButton].visible());
  EXPECT_EQ(run[w::kProgressBar].progress(), 100);
  EXPECT_TRUE(run.exit_codes.empty());
  EXPECT_EQ(run[w::kFinishedTitle].text(), "已完成 App 1.0-安装程序");

  // Every name, the first one included, has its line and its log entry (the uninstaller deletes
  // what the log names), its path shown relative to the install folder.
  const Control list = run[w::kStatusList];
  const std::vector<Text>& reported = run.state.reported_files;
  ASSERT_GE(reported.size(), 3u);
  ASSERT_EQ(list.list_count(), static_cast<int>(reported.size()));
  Text log;
  for (std::size_t i = 0; i < reported.size(); ++i) {
    ASSERT_EQ(reported[i].substr(0, install_dir.size() + 1), install_dir + "\\");
    EXPECT_EQ(list.list_item(static_cast<int>(i)), "抽取: " + reported[i].substr(install_dir.size() + 1));
    log += reported[i] + "\r\n";
  }
  EXPECT_EQ(run.state.installed_files_log, log);
  for (const char* f : {"a.txt", "b\\c.txt", "子目录\\数据.bin"}) {
    EXPECT_TRUE(contains(log, install_dir + "\\" + f + "\r\n")) << f;
  }
  EXPECT_EQ(run[w::kStatusLabel].text(), list.list_item(list.list_count() - 1));
}

TEST_F(Installation, ProgressRoutineLinesLogAndHooks) {
  WizardRun run("qvx_install_progress");
  ASSERT_NO_FATAL_FAILURE(start(run, "payload.7z"));
  static std::vector<std::uintptr_t> percents;
  static std::vector<Text> names;
  percents.clear();
  names.clear();
  struct Hooks {
    static std::intptr_t percent(std::uintptr_t p) {
      percents.push_back(p);
      return 0;
    }
    static std::intptr_t name(std::uintptr_t text) {
      names.emplace_back(reinterpret_cast<const char*>(text));
      return 0;
    }
  };
  SetupState& s = run.state;
  s.install_dir = "C:\\P";
  s.progress_hooks = {reinterpret_cast<RoutineAddress>(&Hooks::percent), reinterpret_cast<RoutineAddress>(&Hooks::name)};
  installation_progress(s, "C:\\P\\a.txt", 10);
  installation_progress(s, "C:\\P\\b\\c.txt", 28);
  installation_progress(s, "C:\\P\\b\\c.txt", 60);  // the same file again: no second line
  installation_progress(s, "D:\\other\\C:\\P\\x.txt", 70);  // outside the folder: stays whole
  installation_progress(s, "", 100);                // the end
  const Control list = run[w::kStatusList];
  ASSERT_EQ(list.list_count(), 3);
  EXPECT_EQ(list.list_item(0), "抽取: a.txt");
  EXPECT_EQ(list.list_item(1), "抽取: b\\c.txt");
  EXPECT_EQ(list.list_item(2), "抽取: D:\\other\\x.txt");
  EXPECT_EQ(s.installed_files_log, "C:\\P\\a.txt\r\nC:\\P\\b\\c.txt\r\nD:\\other\\C:\\P\\x.txt\r\n");
  EXPECT_EQ(s.reported_files, (std::vector<Text>{"C:\\P\\a.txt", "C:\\P\\b\\c.txt", "D:\\other\\C:\\P\\x.txt"}));
  EXPECT_EQ(run[w::kProgressBar].progress(), 100);
  EXPECT_EQ(percents, (std::vector<std::uintptr_t>{10, 28, 60, 70, 100}));
  EXPECT_EQ(names, (std::vector<Text>{"C:\\P\\a.txt", "C:\\P\\b\\c.txt", "D:\\other\\C:\\P\\x.txt"}));
}

TEST_F(Installation, AFileNameHandedToAHookStaysValidForTheRestOfTheRun) {
  // A host may keep the address of the name and read it after later files were reported. Short
  // names live inside their list entry, which moves when the list grows.
  WizardRun run("qvx_install_kept_names");
  ASSERT_NO_FATAL_FAILURE(start(run, "payload.7z"));
  static std::vector<const char*> addresses;
  addresses.clear();
  struct Hooks {
    static std::intptr_t name(std::uintptr_t text) {
      addresses.push_back(reinterpret_cast<const char*>(text));
      return 0;
    }
  };
  SetupState& s = run.state;
  s.install_dir = "C:\\P";
  s.progress_hooks = {0, reinterpret_cast<RoutineAddress>(&Hooks::name)};
  std::vector<Text> files;
  for (int i = 0; i < 200; ++i) files.push_back("C:\\P\\f" + dec(i));
  for (const Text& f : files) installation_progress(s, f, 50);
  installation_progress(s, "", 100);
  ASSERT_EQ(addresses.size(), files.size());
  for (std::size_t i = 0; i < addresses.size(); ++i) EXPECT_STREQ(addresses[i], files[i].c_str());
}

// A payload of many small files: the list is filled a batch at a time, yet shows every file in
// order, the last one selected and in the status text.
TEST_F(Installation, ManySmallFilesAllReachTheList) {
  WizardRun run("qvx_install_many");
  ASSERT_NO_FATAL_FAILURE(start(run, "payload.7z"));
  SetupState& s = run.state;
  s.install_dir = "C:\\P";
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) installation_progress(s, "C:\\P\\f" + std::to_string(i) + ".txt", i * 100 / kFiles);
  installation_progress(s, "", 100);
  const Control list = run[w::kStatusList];
  ASSERT_EQ(list.list_count(), kFiles);
  for (int i = 0; i < kFiles; i += 499) EXPECT_EQ(list.list_item(i), "抽取: f" + std::to_string(i) + ".txt");
  EXPECT_EQ(list.list_selected(), kFiles - 1);
  EXPECT_EQ(run[w::kStatusLabel].text(), "抽取: f" + std::to_string(kFiles - 1) + ".txt");
}

TEST_F(Installation, FailedExtractionIsReportedNotCelebrated) {
  const struct {
    const char* archive;
    const char* extra;
    const char* reason;
  } cases[] = {
      {"damaged.7z", "", "安装数据校验失败"},
      {"secret.7z", "", nullptr},  // right password (data.ini "safe"): installs
      {"payload.7z", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    WizardRun run("qvx_install_failure");
    ASSERT_NO_FATAL_FAILURE(start(run, c.archive, c.extra));
    run.press(w::kNextButton);
    auto answerer = answer_dialogs(c.reason ? std::vector<DialogAnswerer::Answer>{{IDOK}}
                                            : std::vector<DialogAnswerer::Answer>{});
    run.press(w::kNextButton);
    EXPECT_EQ(run.page(), 5);
    EXPECT_EQ(run[w::kNextButton].text(), "完成(&F)");
    const auto option = run.wizard->form().control(static_cast<int>(run.state.finish_option_boxes[0].second));
    if (c.reason) {
      const auto seen = answerer->seen();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_TRUE(contains(seen[0].text, "安装没有完成")) << seen[0].text;
      EXPECT_TRUE(contains(seen[0].text, c.reason)) << seen[0].text;
      EXPECT_EQ(run[w::kFinishedTitle].text(), "安装未完成");
      EXPECT_FALSE(option.visible());
      run.press(w::kNextButton);  // 完成 ends the run, as a failure
      EXPECT_EQ(run.exit_codes, (std::vector<int>{2}));
    } else {
      EXPECT_TRUE(answerer->seen().empty());
      EXPECT_EQ(read_file(install_dir + "\\a.txt"), "first\r\n");
      EXPECT_TRUE(option.visible());
    }
  }
}

TEST_F(Installation, WrongPasswordIsAFailureToo) {
  WizardRun run("qvx_install_wrong_password");
  ASSERT_NO_FATAL_FAILURE(start(run, "secret.7z"));
  run.state.archive_password = "wrong";
  run.press(w::kNextButton);
  auto answerer = answer_dialogs({{IDOK}});
  run.press(w::kNextButton);
  ASSERT_EQ(answerer->seen().size(), 1u);
  EXPECT_TRUE(contains(answerer->seen()[0].text, "安装密码不正确"));
  EXPECT_FALSE(file_exists(install_dir + "\\b\\c.txt"));
}

TEST_F(Installation, UnattendedRunsEndWithTheirExitCode) {
  const struct {
    const char* what;
    const char* archive;
    const char* extra;
    int exit_code;
  } cases[] = {
      {"background", "payload.7z", "安装模式=后台安装\r\n", 0},
      {"background, damaged payload", "damaged.7z", "安装模式=后台安装\r\n", 2},
      {"no finished page", "payload.7z", "安装模式=直接安装\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WizardRun run("qvx_install_unattended");
    run.state.show_finish_page = Text(c.what) == "no finished page" ? -1 : 0;
    ASSERT_NO_FATAL_FAILURE(start(run, c.archive, c.extra));
    for (int i = 0; i < 100 && run.exit_codes.empty(); ++i) pump_for(20);
    EXPECT_EQ(run.exit_codes, (std::vector<int>{c.exit_code}));
    if (c.exit_code == 0) {
      EXPECT_EQ(read_file(install_dir + "\\a.txt"), "first\r\n");
    }
    if (Text(c.what) == "background") {
      // A hidden run makes few of the wizard's windows; the status list, never made, still
      // holds every line, and gets them all when its window is asked for.
      EXPECT_LT(windows_below(run.window_handle()).size(), wizard::layout().size() / 4);
      const Control list = run[w::kStatusList];
      const int lines = list.list_count();
      EXPECT_GE(lines, 2);
      EXPECT_EQ(SendMessageW(list.hwnd(), LVM_GETITEMCOUNT, 0, 0), lines);
    }
  }
}

TEST_F(Installation, AFileInUseFailsTheRunAndIsNamedInTheBoxAndTheLog) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "wizard");
    target.reset();  // the next start makes the same folder anew
    WizardRun run("qvx_install_in_use");
    unique_file held;
    Text log;
    before_create = [&] {
      // An earlier installation whose a.txt a running program holds without sharing.
      ASSERT_TRUE(create_directory(install_dir));
      ASSERT_TRUE(write_file(install_dir + "\\a.txt", "old"));
      held = unique_file(CreateFileW(widen(install_dir + "\\a.txt").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(held);
      log = *target / "安装日志.txt";
      ASSERT_TRUE(open_run_log(log));
    };
    auto answerer = answer_dialogs({{IDOK}});
    ASSERT_NO_FATAL_FAILURE(start(run, "payload.7z", background ? "安装模式=后台安装\r\n" : ""));
    if (!background) {
      run.press(w::kNextButton);
      run.press(w::kNextButton);
      run.press(w::kNextButton);  // 完成 on the finished page
    }
    pump_for(300);
    held = unique_file();
    before_create = nullptr;
    EXPECT_EQ(read_file(install_dir + "\\a.txt"), "old");              // left as it was, not half-written
    EXPECT_EQ(read_file(install_dir + "\\b\\c.txt"), "second\r\n");  // the others arrive
    const Text path = install_dir + "\\a.txt";
    EXPECT_EQ(run.exit_codes, (std::vector<int>{2}));
    if (background) {
      EXPECT_TRUE(answerer->seen().empty());
    } else {
      ASSERT_EQ(answerer->seen().size(), 1u);
      EXPECT_TRUE(contains(answerer->seen()[0].text, path)) << answerer->seen()[0].text;
      EXPECT_EQ(run[w::kFinishedTitle].text(), "安装未完成");
    }
    // The log: UTF-8 with its mark, every progress line, the file with the system's code, the end.
    const Bytes bytes = read_file(log);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const Text text = narrow(utf8_to_wide(bytes.substr(3)));
    EXPECT_TRUE(contains(text, "抽取: b\\c.txt")) << text;
    EXPECT_TRUE(contains(text, "失败: 无法写入文件 " + path + " (系统错误 32")) << text;
    EXPECT_TRUE(contains(text, "退出代码 2")) << text;
  }
}

TEST_F(Installation, PayloadCopyIsRepairedAndRemoved) {
  WizardRun run("qvx_install_copy");
  // A payload copied out of a package: the block marker, 0x01, then the archive with its
  // signature altered as the package stores it.
  Bytes archive = host_file("payload.7z");
  archive[0] = 'Q';
  archive[1] = 'V';
  const Text copy = temp_dir() + "qvx_wizard_test.7zqvx";
  ASSERT_TRUE(write_file(copy, "QVX-mark=7zipdataA\x01" + archive));
  ASSERT_NO_FATAL_FAILURE(start(run, "payload.7z"));
  run.state.payload_archive_path = copy;
  const Text config_dir = run.state.config_dir;
  // As the start-up made them for this run.
  remember_temporary(copy);
  remember_temporary(config_dir);
  run.press(w::kNextButton);
  run.press(w::kNextButton);
  EXPECT_EQ(read_file(install_dir + "\\a.txt"), "first\r\n");
  EXPECT_FALSE(file_exists(copy));                    // a copy in the temporary folder goes
  EXPECT_FALSE(directory_exists(config_dir));          // and so does the configuration
}

TEST(Cleanup, RemovesOnlyWhatTheRunMadeAndNeverThePackageOrItsVolumes) {
  SetupState s;
  // A volume beside the package, and one in the temporary folder (a package run from an archive
  // tool's folder there): neither was made by the run, so neither goes.
  for (const Text& volume : {exe_dir() + "\\qvx_cleanup_test.001", temp_dir() + "qvx_cleanup_test.001"}) {
    ASSERT_TRUE(write_file(volume, "volume"));
    s.payload_archive_path = volume;
    s.config_dir = exe_dir() + "\\";
    cleanup_temporary_files(s, true);
    EXPECT_TRUE(file_exists(volume)) << volume;
    EXPECT_TRUE(directory_exists(exe_dir()));
    delete_file(volume);
  }
  const Text config = temp_dir() + "qvx_cleanup_config\\";
  ASSERT_TRUE(create_directory(config));
  ASSERT_TRUE(write_file(config + "data.ini", "x"));
  s.config_dir = config;
  const Text copy = temp_dir() + "qvx_cleanup.7zqvx";
  ASSERT_TRUE(write_file(copy, "payload"));
  s.payload_archive_path = copy;
  remember_temporary(config);
  remember_temporary(copy);
  cleanup_temporary_files(s, false);  // the end of the wizard's creation keeps the payload
  EXPECT_FALSE(directory_exists(config));
  EXPECT_TRUE(file_exists(copy));
  cleanup_temporary_files(s, true);
  EXPECT_FALSE(file_exists(copy));
}

TEST(Cleanup, WhatIsLeftGoesWhenTheProcessEndsHoweverItEnds) {
  std::vector<int> codes;
  set_process_end_handler([&](int code) { codes.push_back(code); });
  const Text config = temp_dir() + "qvx_cleanup_end\\";
  ASSERT_TRUE(create_directory(config));
  ASSERT_TRUE(write_file(config + "data.ini", "x"));
  const Text copy = temp_dir() + "qvx_cleanup_end.7zqvx";
  ASSERT_TRUE(write_file(copy, "payload"));
  remember_temporary(config);
  remember_temporary(copy);
  // Not the run's: a path outside the temporary folder, the temporary folder itself, and one
  // that climbs out of it.
  const Text outside = exe_dir() + "\\qvx_cleanup_outside.txt";
  ASSERT_TRUE(write_file(outside, "mine"));
  const Text climbed = temp_dir() + "..\\qvx_cleanup_climbed.txt";
  ASSERT_TRUE(write_file(climbed, "mine"));
  remember_temporary(outside);
  remember_temporary(temp_dir());
  remember_temporary(climbed);
  end_process(1);
  set_process_end_handler(nullptr);
  EXPECT_EQ(codes, (std::vector<int>{1}));
  EXPECT_FALSE(directory_exists(config));
  EXPECT_FALSE(file_exists(copy));
  EXPECT_TRUE(file_exists(outside));
  EXPECT_TRUE(file_exists(climbed));
  EXPECT_TRUE(directory_exists(temp_dir()));
  delete_file(outside);
  delete_file(climbed);
}

}  // namespace
}  // namespace qvx::test
