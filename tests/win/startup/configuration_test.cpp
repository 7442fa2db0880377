// A package's configuration archive, made by 7zz with the password derived from the program's
// key and stored with its signature altered: found, unpacked by the real archiver DLL into a
// fresh directory, its variables substituted; the payload copied out in packaging mode.
#include <windows.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "core/compressed_data.h"
#include "core/ini.h"
#include "core/package_blocks.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "startup/single_instance.h"
#include "probe.h"

namespace qvx {
namespace {

using namespace blocks;
using test::Probe;

Text data_dir() {
  const char* d = std::getenv("QVX_STARTUP_DATA");
  return d ? Text(d) : Text();
}

// The host path of the test data as Wine sees it (drive Z: is the root).
Bytes host_file(const Text& name) {
  Text p = "Z:" + data_dir() + "/" + name;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return read_file(p);
}

Bytes altered(Bytes archive) {
  archive[0] = 'Q';
  archive[1] = 'V';
  return archive;
}

Bytes package_blocks(const Text& config_archive) {
  return mode_tag_block(kSetupTag) + make_block(kPayloadStart, host_file("payload.7z"), kPayloadEnd) +
         make_block(kConfigStart, altered(host_file(config_archive)), kConfigEnd);
}

class Configuration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_dir().empty()) << "QVX_STARTUP_DATA is not set";
    ASSERT_FALSE(host_file("config.7z").empty());
  }
};

TEST_F(Configuration, UnpackedSubstitutedAndThePayloadCopiedOut) {
  test::ScratchDir dir("配置_包");
  Probe p(dir, package_blocks("config.7z"));
  auto r = p.run("/后台");
  EXPECT_EQ(r["start_mode"], "1");
  EXPECT_EQ(r["install_mode"], "后台安装");  // the switch text configured in data.ini

  const Text cfg = r["config_dir"];
  ASSERT_EQ(cfg.substr(0, temp_dir().size()), temp_dir());
  const Bytes data = read_file(cfg + "data.ini");
  const Text location = ini::get_value(data, "Zorv软件安装配置", "安装位置");
  EXPECT_EQ(location.substr(location.size() - 9), "\\配置示例");
  EXPECT_EQ(location.find('%'), Text::npos);
  EXPECT_EQ(read_file(cfg + "GUItext.ini"), Bytes("title 配置示例 2.5 logo=[") + Bytes("\x01\xFF\x00\xFE", 4) + "]");
  EXPECT_NE(r["uninstall_data"], "0");
  // Variables inside the packed registry data are replaced too; %InstallPath% waits for the
  // installation.
  EXPECT_EQ(decompress_data(read_file(cfg + "QVXREG.db")), "REGdata1\x01配置示例 在 %InstallPath%REGdata1end");

  // Packaging mode: the payload block went into a temporary file, the archive 19 bytes in.
  const Text copy = r["payload_archive_path"];
  EXPECT_EQ(copy.substr(copy.size() - 6), ".7zqvx");
  EXPECT_TRUE(copy.starts_with(temp_dir() + Text(kPayloadFolderPrefix))) << copy;
  const Bytes copied = read_file(copy);
  EXPECT_EQ(copied.substr(0, 19), Bytes(kPayloadStart) + "\x01");
  const Bytes payload = host_file("payload.7z");
  EXPECT_EQ(copied.substr(19, payload.size()), payload);

  // The archiver DLL was written into a directory of its own, not the shared temporary folder.
  const Text dll = r["archiver_dll"];
  EXPECT_EQ(dll.substr(dll.size() - 12), "\\7-zip32.dll");
  EXPECT_NE(dll, temp_dir() + "7-zip32.dll");
  remove_tree(copy.substr(0, copy.rfind('\\')));
  remove_tree(cfg);
}

TEST_F(Configuration, VolumesBesideThePackageWinOverTheCopy) {
  test::ScratchDir dir("配置_分卷");
  Probe p(dir, package_blocks("config_volumes.7z"));
  auto r = p.run("");
  EXPECT_EQ(r["payload_archive_path"], dir / "配置示例.001");
  remove_tree(r["config_dir"]);
}

// The payload copies in the temporary folder (and in the folders made for them).
int payload_copies() {
  int n = 0;
  std::vector<Text> folders{temp_dir()};
  WIN32_FIND_DATAW fd;
  if (unique_find find(FindFirstFileW(widen(temp_dir() + Text(kPayloadFolderPrefix) + "*").c_str(), &fd)); find) {
    do folders.push_back(temp_dir() + narrow(fd.cFileName) + "\\");
    while (FindNextFileW(find.get(), &fd));
  }
  for (const Text& folder : folders) {
    unique_find find(FindFirstFileW(widen(folder + "*.7zqvx").c_str(), &fd));
    if (find) {
      do ++n;
      while (FindNextFileW(find.get(), &fd));
    }
  }
  return n;
}

TEST_F(Configuration, ASecondSetupOfTheProductCopiesNothingOut) {
  test::ScratchDir dir("配置_第二个");
  // A first setup of the product holds the claim.
  unique_handle first(CreateMutexW(nullptr, FALSE, widen(setup_mutex_name("配置示例")).c_str()));
  ASSERT_TRUE(first);
  const int copies = payload_copies();
  Probe p(dir, package_blocks("config.7z"));
  auto r = p.run("");
  EXPECT_EQ(r["setup_already_running"], "1");
  EXPECT_EQ(r["payload_archive_path"], p.path());
  EXPECT_EQ(payload_copies(), copies);
  EXPECT_EQ(r["windows_created"], "0");  // nor was the unpack window shown
  remove_tree(r["config_dir"]);
}

TEST_F(Configuration, TheUnpackWindowFollowsBackgroundModeWhicheverWayItWasChosen) {
  struct Case {
    const char* archive;
    const char* args;
    bool window;
  };
  const Case cases[] = {
      {"config.7z", "", true},
      {"config.7z", "/后台", false},            // the switch
      {"config_background.7z", "", false},     // data.ini's 安装模式
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.archive) + " " + c.args);
    test::ScratchDir dir("配置_后台");
    Probe p(dir, package_blocks(c.archive));
    auto r = p.run(c.args);
    EXPECT_EQ(r["setup_already_running"], "0");
    EXPECT_EQ(r["windows_created"] != "0", c.window) << r["windows_created"];
    delete_file(r["payload_archive_path"]);
    remove_tree(r["config_dir"]);
  }
}

TEST_F(Configuration, AnotherKeyLeavesTheDirectoryWithoutFiles) {
  test::ScratchDir dir("配置_错误");
  Probe p(dir, package_blocks("config_other_key.7z"));
  auto r = p.run("-hp");
  // Had data.ini been read, "-hp" would be no switch (it configures "/后台") and the payload
  // would have been copied out (packaging mode).
  EXPECT_EQ(r["install_mode"], "后台安装");
  EXPECT_EQ(r["payload_archive_path"], p.path());
  EXPECT_EQ(r["package_damaged"], "1");
  EXPECT_EQ(r["uninstall_data"], "0");
  const Text cfg = r["config_dir"];
  ASSERT_EQ(cfg.substr(0, temp_dir().size()), temp_dir());
  // Not one of the listed files was written, not even empty or in part.
  std::vector<Text> names;
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW(widen(cfg + "*").c_str(), &fd));
  if (find) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(narrow(fd.cFileName));
    } while (FindNextFileW(find.get(), &fd));
  }
  find.reset();
  EXPECT_EQ(names, std::vector<Text>{"data.7z"});
  remove_tree(cfg);
}

}  // namespace
}  // namespace qvx
