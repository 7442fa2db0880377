// The folder page and the shell's folder browser.
#include "platform/dialogs.h"
#include "wizard_support.h"

#include <commctrl.h>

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

// The folder browser's tree has selected the item named `name`.
bool tree_selects(HWND dialog, const std::wstring& name) {
  HWND tree = FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
  for (HWND child = GetWindow(dialog, GW_CHILD); !tree && child; child = GetWindow(child, GW_HWNDNEXT)) {
    tree = FindWindowExW(child, nullptr, L"SysTreeView32", nullptr);
  }
  if (!tree) return false;
  TVITEMW item{};
  wchar_t text[MAX_PATH] = {};
  item.mask = TVIF_TEXT;
  item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  item.pszText = text;
  item.cchTextMax = MAX_PATH;
  return item.hItem && SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && name == text;
}

TEST(FolderBrowser, OpensAtTheInitialFolderAndReturnsTheChoice) {
  ScratchDir dir("qvx_browse_目录");
  // Wine's folder browser now and then ends its walk to the initial folder at the drive's first
  // folder (its tree fills itself while the walk runs); the dialog is opened again then. A
  // callback that never selects the folder fails every attempt.
  Text chosen;
  std::vector<SeenDialog> seen;
  for (int attempt = 0; attempt < 3 && chosen != dir.path(); ++attempt) {
    auto answerer = answer_dialogs({{IDOK, "", [](HWND d) { return tree_selects(d, L"qvx_browse_目录"); }}});
    chosen = choose_folder(nullptr, "请选择安装目录", dir.path());
    seen = answerer->seen();
  }
  EXPECT_EQ(chosen, dir.path());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(contains(seen[0].text, "请选择安装目录"));
  {
    auto answerer = answer_dialogs({{IDCANCEL}});
    EXPECT_EQ(choose_folder(nullptr, "请选择安装目录", dir.path()), "");
  }
}

}  // namespace
}  // namespace qvx::test
