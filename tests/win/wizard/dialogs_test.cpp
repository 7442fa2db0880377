// The folder page and the shell's folder browser.
#include "platform/dialogs.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

namespace w = wizard;

TEST(FolderPage, BrowsedFolderIsNormalisedAndGetsTheProductFolder) {
  const struct {
    std::string_view chosen;
    bool auto_add;
    std::string_view append;
    std::string_view expected;
  } cases[] = {
      {"c:\\program files\\app\\", false, "", "C:\\program files\\app"},
      {"C:\\", false, "", "C:"},
      {"C:\\", true, "App", "C:\\App"},
      {"D:\\Tools\\App", true, "App", "D:\\Tools\\App\\App"},  // nothing checks for the name
      {"C:\\a\\\\", false, "", "C:\\a\\"},                    // one backslash is removed
      {"d:\\软件\\", true, "演示", "D:\\软件\\演示"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browsed_install_dir(c.chosen, c.auto_add, c.append), c.expected) << c.chosen;
  }
}

TEST(FolderPage, BrowsingFillsTheEditBoxAndCancellingKeepsIt) {
  WizardRun run("qvx_folder_browse");
  run.file("data.ini",
           "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n安装位置=C:\\Old\r\n自动添加路径=真\r\n"
           "浏览目录自动添加=App\r\n[界面_可视]\r\n浏览目录可视=真\r\n");
  run.create();
  run.wizard->take_browsed_folder("");
  EXPECT_EQ(run[w::kPathEdit].text(), "C:\\Old");
  EXPECT_EQ(run.state.install_dir.str(), "C:\\Old");
  run.wizard->take_browsed_folder("e:\\games\\");
  EXPECT_EQ(run[w::kPathEdit].text(), "E:\\games\\App");
  EXPECT_EQ(run.state.install_dir.str(), "E:\\games\\App");
  // A typed folder stays as typed until the installation starts.
  run[w::kPathEdit].set_text("c:\\typed\\");
  EXPECT_EQ(run.state.install_dir.str(), "E:\\games\\App");
}

TEST(FolderBrowser, OpensAtTheInitialFolderAndReturnsTheChoice) {
  ScratchDir dir("qvx_browse_目录");
  {
    auto answerer = answer_dialogs({{IDOK}});
    EXPECT_EQ(choose_folder(nullptr, "请选择安装目录", dir.path()), dir.path());
    ASSERT_EQ(answerer->seen().size(), 1u);
    EXPECT_TRUE(contains(answerer->seen()[0].text, "请选择安装目录"));
  }
  {
    auto answerer = answer_dialogs({{IDCANCEL}});
    EXPECT_EQ(choose_folder(nullptr, "请选择安装目录", dir.path()), "");
  }
}

}  // namespace
}  // namespace qvx::test
