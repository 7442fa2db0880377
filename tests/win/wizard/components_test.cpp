// The component tree: initial checks, the group following its children, descriptions.
#include "wizard_support.h"

#include <commctrl.h>

namespace qvx::test {
namespace {

namespace w = wizard;

std::vector<int> checks(WizardRun& run) {
  const Control tree = run[w::kComponentTree];
  std::vector<int> out;
  for (int i = 0; i < tree.tree_count(); ++i) out.push_back(tree.tree_check(i));
  return out;
}

// Toggles an item's check box from the keyboard, as a user would.
void toggle(WizardRun& run, int item) {
  const Control tree = run[w::kComponentTree];
  tree.tree_select(item);
  SendMessageW(tree.hwnd(), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(tree.hwnd(), WM_CHAR, L' ', 0);
  SendMessageW(tree.hwnd(), WM_KEYUP, VK_SPACE, 0);
  pump_for(30);
}

void make(WizardRun& run, std::string_view checks_value) {
  run.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n基本组件勾选=" + Text(checks_value) +
                           "\r\n[界面_可视]\r\n选择组件可视=真\r\n");
  run.create();
}

TEST(WizardComponents, InitialChecks) {
  const struct {
    std::string_view value;
    std::vector<int> expected;  // group, desktop, start menu, quick launch
  } cases[] = {
      {"真，真，真", {1, 1, 1, 1}},
      {"真，假，真", {0, 1, 0, 1}},
      {"真,真,真", {0, 0, 0, 0}},  // an ASCII comma separates nothing
      {"真，真", {0, 1, 1, 0}},    // a missing entry counts as clear
      {"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WizardRun run("qvx_components_initial");
    make(run, c.value);
    EXPECT_EQ(checks(run), c.expected);
    EXPECT_EQ(run.wizard->component_choices(),
              (std::array<int, 3>{c.expected[1], c.expected[2], c.expected[3]}));
  }
}

TEST(WizardComponents, GroupFollowsItsChildren) {
  WizardRun run("qvx_components_toggle");
  make(run, "真，真，真");
  const Control tree = run[w::kComponentTree];
  ASSERT_EQ(tree.tree_count(), 4);
  EXPECT_EQ(tree.tree_text(0), "基本组件");
  EXPECT_EQ(tree.tree_parent(2), 0);

  toggle(run, 2);  // clearing one of three leaves the group ticked
  EXPECT_EQ(checks(run), (std::vector<int>{1, 1, 0, 1}));
  toggle(run, 1);
  EXPECT_EQ(checks(run), (std::vector<int>{1, 0, 0, 1}));
  toggle(run, 3);  // the last one clears the group
  EXPECT_EQ(checks(run), (std::vector<int>{0, 0, 0, 0}));
  toggle(run, 1);  // one ticked again: the group waits for all three
  EXPECT_EQ(checks(run), (std::vector<int>{0, 1, 0, 0}));
  toggle(run, 2);
  toggle(run, 3);
  EXPECT_EQ(checks(run), (std::vector<int>{1, 1, 1, 1}));
  toggle(run, 0);  // the group carries its children
  EXPECT_EQ(checks(run), (std::vector<int>{0, 0, 0, 0}));
  toggle(run, 0);
  EXPECT_EQ(checks(run), (std::vector<int>{1, 1, 1, 1}));
}

TEST(WizardComponents, ClickOnTheCheckBoxIsAToggleToo) {
  WizardRun run("qvx_components_click");
  make(run, "真，真，真");
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 2);
  const Control tree = run[w::kComponentTree];
  // The check box image lies left of the item's text.
  RECT rect{};
  HTREEITEM first_child = TreeView_GetChild(tree.hwnd(), TreeView_GetRoot(tree.hwnd()));
  ASSERT_TRUE(TreeView_GetItemRect(tree.hwnd(), first_child, &rect, TRUE));
  const int x = rect.left - 8;
  const int y = (rect.top + rect.bottom) / 2;
  POINT screen{x, y};
  ClientToScreen(tree.hwnd(), &screen);
  SetCursorPos(screen.x, screen.y);
  // Both queued: the tree watches the queue for the release while it tells a click from a drag.
  PostMessageW(tree.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(tree.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  pump_for(50);
  EXPECT_EQ(checks(run), (std::vector<int>{1, 0, 1, 1}));
}

TEST(WizardComponents, ADoubleClickOnTheCheckBoxIsOneToggle) {
  WizardRun run("qvx_components_double");
  make(run, "真，真，真");
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 2);
  const HWND tree = run[w::kComponentTree].hwnd();
  auto double_click = [&](HTREEITEM item) {
    RECT rect{};
    ASSERT_TRUE(TreeView_GetItemRect(tree, item, &rect, TRUE));
    const int x = rect.left - 8;
    const int y = (rect.top + rect.bottom) / 2;
    POINT screen{x, y};
    ClientToScreen(tree, &screen);
    SetCursorPos(screen.x, screen.y);
    // As the system delivers a double-click: press, release, the double-click press, release.
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    PostMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pump_for(100);
  };
  const HTREEITEM group = TreeView_GetRoot(tree);
  double_click(TreeView_GetChild(tree, group));
  EXPECT_EQ(checks(run), (std::vector<int>{1, 0, 1, 1}));
  double_click(group);  // the group's logic runs too: its children follow it
  EXPECT_EQ(checks(run), (std::vector<int>{0, 0, 0, 0}));
}

TEST(WizardComponents, Descriptions) {
  WizardRun run("qvx_components_descriptions");
  make(run, "真，真，真");
  const Control tree = run[w::kComponentTree];
  const Control description = run[w::kDescription];
  EXPECT_EQ(description.text(), "请选择相应选项后即可生成对应信息");
  const std::string_view expected[] = {
      "安装完该软件后将应用主程序增加至桌面快捷方式",
      "在开始的菜单文件夹里增加快捷方式的组件",
      "在快速运行烂里增加启动主程序的快捷方式",
  };
  for (int k = 1; k <= 3; ++k) {
    tree.tree_select(k);
    EXPECT_EQ(description.text(), expected[k - 1]);
  }
  tree.tree_select(0);  // the group has no description: the text stays
  EXPECT_EQ(description.text(), expected[2]);

  // The mouse over the page's background brings the prompt back.
  SendMessageW(run[w::kComponentsFrame].hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 200));
  EXPECT_EQ(description.text(), "请选择相应选项后即可生成对应信息");
  // Over the welcome page's separator: the mandatory-items hint.
  SendMessageW(run[w::kWelcomeSeparator].hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 2));
  EXPECT_EQ(description.text(), "用于安装App内部组件的项目为必选项");
  // A components title changed by a host keeps the background from resetting the text.
  run[w::kComponentsTitle].set_text("组件");
  SendMessageW(run[w::kComponentsFrame].hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 200));
  EXPECT_EQ(description.text(), "用于安装App内部组件的项目为必选项");
}

}  // namespace
}  // namespace qvx::test
