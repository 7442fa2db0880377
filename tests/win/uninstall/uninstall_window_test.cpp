// The uninstall window in this process: its texts, the callback window and its queries as a
// package DLL uses them, the veto of notice 2000, 卸载 through to 完成, 取消 and the close box.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/compressed_data.h"
#include "core/variable_substitution.h"
#include "core/dll_args.h"
#include "core/ini.h"
#include "core/keyed_records.h"
#include "platform/files.h"
#include "platform/process_end.h"
#include "platform/registry.h"
#include "resources/uninstall_layout.h"
#include "test_dirs.h"
#include "uninstall/uninstall_record.h"
#include "uninstall/uninstall_window.h"
#include "uninstall/uninstaller_copy.h"
#include "uninstall/uninstaller_start.h"
#include "uninstall_host_log.h"

namespace qvx {
namespace {

namespace u = uninstall;
constexpr char kProduct[] = "窗口示例";

class UninstallWindowTest : public ::testing::Test {
 protected:
  test::ScratchDir dir{"卸载窗口_安装目录"};
  Text temp;
  SetupState s;
  std::vector<int> exit_codes;

  void SetUp() override {
    ASSERT_TRUE(create_directory(dir / "data"));
    for (const char* f : {"a.txt", "keep.txt", "data\\b.txt"}) ASSERT_TRUE(write_file(dir / f, "x"));
    Bytes ini;
    ini = ini::set_value(ini, kUninstallSection, "软件名称", kProduct);
    ini = ini::set_value(ini, kUninstallSection, "软件版本", "2.0");
    ini = ini::set_value(ini, kUninstallSection, "卸载路径", "D:\\旧位置");
    ini = replace_or_append_record(ini, kFileListRecord,
                                   dir / "a.txt" + "\r\n" + dir / "keep.txt" + "\r\n" + dir / "data\\b.txt" + "\r\n" +
                                       dir / "uninst.ini").buffer;
    ASSERT_TRUE(write_file(dir / "uninst.ini", ini));
    ASSERT_TRUE(registry_set_text(HKEY_LOCAL_MACHINE, product_key(kProduct), "banquan", "示例公司"));

    // The uninstaller's data files, as its first start leaves them: one call at the moment of
    // the uninstall window into the host DLL, vetoing the uninstall.
    temp = make_uninstaller_temp_dir(kProduct);
    ASSERT_FALSE(temp.empty());
    const Bytes image = read_file(exe_dir() + "\\qvx_uninstall_host_test.dll");
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(write_file(temp + "\\QVXDLL.db", compress_data("DLLmd1DLLmd_endDLLparam_end" + image)));
    ASSERT_TRUE(write_file(temp + "\\QVXDLL_s.ini",
                           "DLLmd1DLLmd_endDLLnamehost_startDLLname_endDLLparam$参数，整数型$参数，1DLLparam_end"));

    s.start_mode = StartMode::uninstaller;
    s.command_args = {"D:\\旧位置", dir.path() + "\\", "卸载"};
    s.config_dir = temp + "\\";  // the directory the copy would run from
    set_process_end_handler([this](int code) { exit_codes.push_back(code); });
  }
  void TearDown() override {
    set_process_end_handler(nullptr);
    registry_delete_tree(HKEY_LOCAL_MACHINE, product_key(kProduct));
    if (!temp.empty()) remove_tree(temp);
  }
  HostLog& host() {
    const Text& entry = s.loaded_dlls.at(0);
    const auto module = reinterpret_cast<HMODULE>(std::strtoull(entry.substr(entry.rfind("，") + 2).c_str(), nullptr, 10));
    auto fn = reinterpret_cast<HostLog* (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "host_log")));
    return *fn();
  }
};

TEST_F(UninstallWindowTest, TextsCallbackWindowQueriesVetoAndTheWholeUninstall) {
  UninstallWindow w(s);
  ASSERT_TRUE(w.create(false));
  Form& f = w.form();
  EXPECT_EQ(f.root().text(), "窗口示例2.0 卸载向导");
  EXPECT_EQ(f[u::kTitle].text(), "卸载 “窗口示例2.0”");
  EXPECT_EQ(f[u::kSubtitle].text(), "从你的计算机卸载 “窗口示例2.0”");
  EXPECT_EQ(f[u::kWelcome].text(), "这个向导将从你的计算机卸载“窗口示例2.0”。 单击 [卸载] 开始解除安装程序。");
  EXPECT_EQ(f[u::kDirectoryEdit].text(), "D:\\旧位置");
  EXPECT_EQ(f[u::kCompanyLine].text(), "示例公司————————————————————————————————————————");

  // The DLL found the callback window by its title and read the record through it.
  HostLog& log = host();
  EXPECT_EQ(log.callback_parent, reinterpret_cast<std::uintptr_t>(w.window()));
  EXPECT_EQ(log.window, reinterpret_cast<std::uintptr_t>(w.window()));
  EXPECT_STREQ(log.product_name, kProduct);
  EXPECT_STREQ(log.product_version, "2.0");
  EXPECT_STREQ(log.registry_text, "示例公司");
  EXPECT_EQ(Text(log.install_dir), dir.path());
  EXPECT_EQ(log.skip_result, 0);
  EXPECT_EQ(s.uninstall_skip_list, (std::vector<Text>{"keep.txt", "data"}));
  // 2001 gives the same record every time; 2002 replaces the list; other codes do nothing.
  EXPECT_EQ(uninstall_query(kQueryUninstallInfo, 0, 0), static_cast<std::intptr_t>(log.info_address));
  EXPECT_EQ(uninstall_query(kQuerySetSkipList, reinterpret_cast<std::intptr_t>("x,y"), 0), 0);
  EXPECT_EQ(s.uninstall_skip_list, (std::vector<Text>{"x", "y"}));
  EXPECT_EQ(uninstall_query(kQuerySetSkipList, reinterpret_cast<std::intptr_t>("keep.txt,data"), 0), 0);
  EXPECT_EQ(uninstall_query(1234, 0, 0), 0);

  // The host vetoes: nothing happens and the window stays as it was.
  w.uninstall_clicked();
  EXPECT_EQ(log.uninstall_notices[0], 1);
  EXPECT_TRUE(file_exists(dir / "a.txt"));
  EXPECT_EQ(f[u::kStatusList].list_count(), 0);
  EXPECT_EQ(f[u::kUninstallButton].text(), "卸载");
  EXPECT_TRUE(f[u::kUninstallButton].enabled());

  log.veto = 0;
  w.uninstall_clicked();
  EXPECT_EQ(log.uninstall_notices[1], 1);
  EXPECT_FALSE(file_exists(dir / "a.txt"));
  EXPECT_FALSE(file_exists(dir / "uninst.ini"));
  EXPECT_TRUE(file_exists(dir / "keep.txt"));
  EXPECT_TRUE(file_exists(dir / "data\\b.txt"));
  EXPECT_EQ(f[u::kTitle].text(), "已完成卸载！");
  EXPECT_EQ(f[u::kSubtitle].text(), "窗口示例已完成卸载，请点完成按钮~");
  EXPECT_EQ(f[u::kUninstallButton].text(), "完成");
  EXPECT_TRUE(f[u::kUninstallButton].enabled());
  EXPECT_TRUE(f[u::kCancelButton].enabled());
  EXPECT_FALSE(f[u::kWelcome].visible());
  EXPECT_TRUE(f[u::kStatusList].visible());
  const Control list = f[u::kStatusList];
  EXPECT_EQ(list.list_item(0), "正在获取所需要的卸载程序中");
  EXPECT_EQ(list.list_item(list.list_count() - 1), "获取剩余目录信息");
  EXPECT_EQ(list.list_selected(), list.list_count() - 1);
  EXPECT_EQ(f[u::kProgressBar].progress(), 100);

  // 完成 removes the uninstaller's temporary directory and ends the program.
  w.uninstall_clicked();
  EXPECT_EQ(exit_codes, std::vector<int>{0});
  EXPECT_FALSE(directory_exists(temp));
}

TEST_F(UninstallWindowTest, CancelKeepsEverythingTheCloseBoxRemovesTheTemporaryDirectory) {
  UninstallWindow w(s);
  ASSERT_TRUE(w.create(false));
  w.cancel_clicked();
  EXPECT_EQ(exit_codes, std::vector<int>{0});
  EXPECT_TRUE(file_exists(dir / "a.txt"));
  EXPECT_TRUE(file_exists(temp + "\\QVXDLL_s.ini"));
  w.close_requested();
  EXPECT_EQ(exit_codes, (std::vector<int>{0, 0}));
  EXPECT_TRUE(file_exists(dir / "a.txt"));
  EXPECT_FALSE(directory_exists(temp));
}

TEST(UninstallerStart, TheFirstStartWorksInAFreshDirectoryAndLeavesOthersAlone) {
  // A folder of the product's bare name in the temporary folder is someone else's.
  const Text bare = temp_dir() + kProduct;
  ASSERT_TRUE(create_directory(bare));
  ASSERT_TRUE(write_file(bare + "\\别人的.txt", "keep"));
  test::ScratchDir install("卸载_首次启动");
  ASSERT_TRUE(write_file(install / "uninst.ini", ini::set_value(Bytes(), kUninstallSection, "软件名称", kProduct)));
  ASSERT_TRUE(write_file(install / "uninst.exe", read_file(exe_dir() + "\\resource_target.exe")));

  SetupState first, second;
  const unique_handle a = start_uninstaller_copy(first, install / "uninst.exe", "", "", false);
  const unique_handle b = start_uninstaller_copy(second, install / "uninst.exe", "", "", false);
  ASSERT_TRUE(a && b);
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(a.get(), 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(a.get(), &code) && code == 7);  // the copy ran
  WaitForSingleObject(b.get(), 30000);

  EXPECT_EQ(read_file(bare + "\\别人的.txt"), "keep");
  const Text dir = first.config_dir.substr(0, first.config_dir.size() - 1);
  EXPECT_TRUE(is_uninstaller_temp_dir(dir, kProduct)) << dir;
  EXPECT_TRUE(file_exists(dir + "\\" + kProduct + ".exe"));
  EXPECT_NE(first.config_dir, second.config_dir);  // two uninstallers never share one

  // Only a directory of that form is worked in and removed: not the bare name, not another
  // product's, not one elsewhere.
  for (const Text& other : {bare, temp_dir() + "别的产品-1a.tmp", install.path() + "\\" + kProduct + "-1a.tmp",
                            temp_dir() + kProduct + "-1A.tmp", temp_dir() + kProduct + "-.tmp"}) {
    EXPECT_FALSE(is_uninstaller_temp_dir(other, kProduct)) << other;
  }
  SetupState bare_state;
  bare_state.product_name = kProduct;
  bare_state.config_dir = bare + "\\";
  EXPECT_FALSE(remove_uninstaller_temp_dir(bare_state));
  EXPECT_TRUE(file_exists(bare + "\\别人的.txt"));
  EXPECT_TRUE(remove_uninstaller_temp_dir(first));
  EXPECT_FALSE(directory_exists(dir));
  EXPECT_TRUE(remove_uninstaller_temp_dir(second));
  remove_tree(bare);
}

TEST(UninstallerStart, ProductNamesArgumentsAndDataFiles) {
  for (const char* bad : {"", ".", "..", " . ", "a\\b", "a/b", "C:", "a*", "x?", "a\"b"}) {
    EXPECT_FALSE(is_usable_product_name(bad)) << bad;
  }
  // 0x5C as the trail byte of a double-byte character is no backslash.
  for (const char* good : {"示例软件", "Foo 1.0", "俓", "..a"}) EXPECT_TRUE(is_usable_product_name(good)) << good;
  EXPECT_TRUE(make_uninstaller_temp_dir("").empty());

  // Arguments the uninstaller does not know show its window through the first start; only the
  // quiet switch (or its short form) alone runs unattended.
  using Args = std::vector<Text>;
  using K = UninstallerStartKind;
  const std::pair<Args, K> starts[] = {
      {{}, K::first},
      {{"/quiet"}, K::quiet_first},
      {{"/QUIET"}, K::quiet_first},
      {{"/S"}, K::quiet_first},
      {{"/s"}, K::quiet_first},
      {{"other"}, K::first},
      {{"/quiet", "x"}, K::first},
      {{"/S", "/D=C:\\x"}, K::first},
      {{"D", "R"}, K::first},
      {{"D", "R", "other"}, K::first},
      {{"D", "R", "卸载"}, K::copy},
      {{"D", "R", "卸载", "x"}, K::copy},
      {{"D", "R", "卸载", "/quiet", "12", "34"}, K::quiet_copy},
  };
  for (const auto& [args, kind] : starts) {
    EXPECT_EQ(uninstaller_start_kind(args), kind) << (args.empty() ? Text("(none)") : args[0]) << " " << args.size();
  }

  EXPECT_EQ(uninstaller_copy_command_line("C:\\T\\A B\\A B.exe", "D:\\x", "E:\\y", ""),
            "\"C:\\T\\A B\\A B.exe\" \"D:\\x\" \"E:\\y\" 卸载");
  EXPECT_EQ(uninstaller_copy_command_line("c.exe", "d", "r", "/quiet 12 34"), "\"c.exe\" \"d\" \"r\" 卸载 /quiet 12 34");

  // Fewer pieces than files: the missing ones are not written, and stale ones go.
  test::ScratchDir data("卸载_数据文件");
  const Text d = data.path() + "\\";
  ASSERT_TRUE(write_file(d + "variable.ini", "stale"));
  const Text sep(kUninstallDataSeparator);
  EXPECT_EQ(write_uninstall_data_files(d, "one" + sep + sep + "three" + sep), 3);
  EXPECT_EQ(read_file(d + "QVXDLL_s.ini"), "one");
  EXPECT_EQ(read_file(d + "QVXDLL.db"), "");
  EXPECT_EQ(read_file(d + "var_data.ini"), "three");
  EXPECT_FALSE(file_exists(d + "variable.ini"));
}

}  // namespace
}  // namespace qvx
