// The form layer on its own: a small table, names, texts, copies, pages, events.
#include <commctrl.h>

#include <array>

#include "platform/form.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

const auto kTable = std::to_array<ControlSpec>({
    {"窗口", Kind::window, "", -1, {0, 0, 400, 300}, "标题", kPlain},
    {"按钮", Kind::button, "窗口", -1, {300, 240, 80, 22}, "确定(&O)", kPlain},
    {"页", Kind::tab, "窗口", -1, {0, 0, 400, 300}, "一\n二\n", kPlain},
    {"框一", Kind::frame, "页", 0, {0, 0, 400, 300}, "", kWhite},
    {"标签", Kind::label, "框一", -1, {10, 10, 200, 20}, "第一页", kPlain},
    {"模型", Kind::frame, "框一", -1, {10, 40, 200, 60}, "", kHidden},
    {"模型文字", Kind::label, "模型", -1, {5, 5, 100, 20}, "模型的文字", kPlain},
    {"框二", Kind::frame, "页", 1, {0, 0, 400, 300}, "", kPlain},
    {"编辑", Kind::edit, "框二", -1, {10, 10, 200, 22}, "", kBorder},
    {"列表", Kind::list, "框一", -1, {10, 110, 200, 100}, "", kBorder},
});

TEST(Form, FindsControlsByNameAndKeepsChineseTexts) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  EXPECT_EQ(form["标签"].text(), "第一页");
  EXPECT_EQ(form["窗口"].text(), "标题");
  EXPECT_FALSE(form["没有"].exists());
  EXPECT_EQ(form["没有"].text(), "");
  form["编辑"].set_text("路径 C:\\软件\\表");  // 表 has the trail byte 0x5C
  EXPECT_EQ(form["编辑"].text(), "路径 C:\\软件\\表");
  wchar_t wide[64] = {};
  GetWindowTextW(form["编辑"].hwnd(), wide, 64);
  EXPECT_STREQ(wide, L"路径 C:\\软件\\表");
  EXPECT_EQ(form.find(form["编辑"].hwnd()), form.find("编辑"));
}

// A batch of lines arrives whole and in order, and the list keeps its own visibility: shown
// lists are repainted, a hidden one (the installing picture in its place) stays hidden.
TEST(Form, ListTakesABatchOfLinesAndKeepsItsVisibility) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  form.show(true);
  const Control list = form["列表"];
  const std::vector<Text> first{"解压 a.txt", "解压 目录\\b.txt", "解压 c.txt"};
  EXPECT_EQ(list.list_append_all(first), 2);
  EXPECT_TRUE(IsWindowVisible(list.hwnd()));
  list.set_visible(false);
  EXPECT_EQ(list.list_append_all(std::vector<Text>{"解压 d.txt"}), 3);
  EXPECT_FALSE(GetWindowLongW(list.hwnd(), GWL_STYLE) & WS_VISIBLE);
  ASSERT_EQ(list.list_count(), 4);
  EXPECT_EQ(list.list_item(1), "解压 目录\\b.txt");
  EXPECT_EQ(list.list_item(3), "解压 d.txt");
  EXPECT_EQ(list.list_append_all({}), -1);
}

TEST(Form, OnlyTheCurrentPageIsOnScreen) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  form.show(true);
  std::vector<int> changes;
  form["页"].on().page_changed = [&](int p) { changes.push_back(p); };
  EXPECT_TRUE(IsWindowVisible(form["标签"].hwnd()));
  EXPECT_FALSE(IsWindowVisible(form["编辑"].hwnd()));
  form["页"].set_tab_current(1);
  form["页"].set_tab_current(1);  // no change, no event
  EXPECT_FALSE(IsWindowVisible(form["标签"].hwnd()));
  EXPECT_TRUE(IsWindowVisible(form["编辑"].hwnd()));
  // A control hidden by the program stays hidden when its page comes back.
  form["框一"].set_visible(false);
  form["页"].set_tab_current(0);
  EXPECT_FALSE(IsWindowVisible(form["框一"].hwnd()));
  form["框一"].set_visible(true);
  EXPECT_TRUE(IsWindowVisible(form["标签"].hwnd()));
  EXPECT_EQ(changes, (std::vector<int>{1, 0}));
  // A page inserted in front moves the others up.
  EXPECT_EQ(form["页"].tab_insert(0), 0);
  EXPECT_EQ(form["页"].tab_count(), 3);
  EXPECT_EQ(form["页"].tab_current(), 1);
  EXPECT_TRUE(IsWindowVisible(form["标签"].hwnd()));
}

TEST(Form, CopyOfAFrameCopiesItsChildren) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  form.show(true);
  const Control copy = form.copy(form.find("模型"));
  ASSERT_TRUE(copy.exists());
  EXPECT_NE(copy.hwnd(), form["模型"].hwnd());
  EXPECT_EQ(GetParent(copy.hwnd()), form["框一"].hwnd());
  EXPECT_FALSE(copy.visible());  // copied as the model is
  std::vector<HWND> children;
  for (HWND c = GetWindow(copy.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(form.control(form.find(children[0])).text(), "模型的文字");
  EXPECT_EQ(form.control(form.find(children[0])).name(), "");  // copies are found by id, not name
  EXPECT_EQ(form.find("模型文字"), form.find(form["模型文字"].hwnd()));
  copy.set_visible(true);
  EXPECT_TRUE(IsWindowVisible(children[0]));
  EXPECT_EQ(copy.place(), form["模型"].place());
}

TEST(Form, LabelFeedbackIsASynchronousMessage) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  std::vector<std::pair<std::intptr_t, std::intptr_t>> calls;
  form["标签"].on().feedback = [&](std::intptr_t code, std::intptr_t parameter) {
    calls.emplace_back(code, parameter);
    return code == 1007 ? std::intptr_t{42} : std::intptr_t{-1};
  };
  EXPECT_EQ(SendMessageW(form["标签"].hwnd(), kLabelFeedbackMessage, 1007, 0), 42);
  EXPECT_EQ(SendMessageW(form["标签"].hwnd(), kLabelFeedbackMessage, 1008, 5), -1);
  EXPECT_EQ(calls, (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{1007, 0}, {1008, 5}}));
  EXPECT_EQ(SendMessageW(form["模型文字"].hwnd(), kLabelFeedbackMessage, 1007, 0), 0);
}

TEST(Form, ClicksAndCloseRequestsReachTheirHandlers) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  form.show(true);
  int clicks = 0, closes = 0;
  form["按钮"].on().click = [&] { ++clicks; };
  form.root().on().close_request = [&] { ++closes; };
  SendMessageW(form["按钮"].hwnd(), BM_CLICK, 0, 0);
  form["按钮"].set_enabled(false);
  SendMessageW(form["按钮"].hwnd(), BM_CLICK, 0, 0);
  SendMessageW(form.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(IsWindow(form.window()));
}

TEST(Form, EarlierRowsLieAbove) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  form.show(true);
  // The button overlaps the page container; it was listed first, so it is the one hit.
  const Place b = form["按钮"].place();
  const int dpi = static_cast<int>(form.dpi());
  POINT inside{MulDiv(b.left + 10, dpi, 96), MulDiv(b.top + 10, dpi, 96)};
  EXPECT_EQ(ChildWindowFromPointEx(form.window(), inside, CWP_SKIPINVISIBLE), form["按钮"].hwnd());
}

// A control's window is made when it is first needed; what was set before is on it then, and
// earlier rows still lie above later ones whatever order they were made in.
TEST(Form, ControlsAreMadeWhenFirstUsed) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  const Control label = form["标签"];
  const Control list = form["列表"];
  label.set_text("改过的文字");
  label.on_mouse_move([] {});
  form["编辑"].set_visible(false);
  list.list_add("解压 a.txt");
  EXPECT_EQ(list.list_append_all(std::vector<Text>{"解压 目录\\b.txt", "解压 c.txt"}), 2);
  list.list_select(1);
  EXPECT_EQ(label.text(), "改过的文字");
  EXPECT_EQ(list.list_count(), 3);
  EXPECT_EQ(list.list_selected(), 1);
  EXPECT_TRUE(windows_below(form.window()).empty());

  // The page container first: the button listed before it is made later and lies above it.
  const HWND pages = form["页"].hwnd();
  EXPECT_EQ(windows_below(form.window()), std::vector<HWND>{pages});
  const HWND list_window = list.hwnd();
  // The page container, the first page, the list and its header.
  EXPECT_EQ(windows_below(form.window()).size(), 4u);
  EXPECT_EQ(SendMessageW(list_window, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(list.list_item(1), "解压 目录\\b.txt");
  EXPECT_EQ(list.list_selected(), 1);
  EXPECT_EQ(list.list_append("解压 d.txt"), 3);

  wchar_t wide[32] = {};
  GetWindowTextW(label.hwnd(), wide, 32);
  EXPECT_STREQ(wide, L"改过的文字");
  EXPECT_TRUE(GetWindowLongW(label.hwnd(), GWL_STYLE) & SS_NOTIFY);
  ASSERT_TRUE(form.create_all());
  EXPECT_EQ(GetWindow(form.window(), GW_CHILD), form["按钮"].hwnd());
  EXPECT_EQ(GetWindow(form["按钮"].hwnd(), GW_HWNDNEXT), pages);
  EXPECT_FALSE(GetWindowLongW(form["编辑"].hwnd(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(windows_below(form.window()).size(), kTable.size());  // the list's header too
}

TEST(Form, WindowRowIsTheOuterSizeOfAClassicFrame) {
  Form form;
  ASSERT_TRUE(form.create(kTable));
  RECT client{};
  GetClientRect(form.window(), &client);
  const int dpi = static_cast<int>(form.dpi());
  EXPECT_EQ(client.right, MulDiv(400 - 6, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(300 - 25, dpi, 96));
  RECT r{};
  GetWindowRect(form["按钮"].hwnd(), &r);
  EXPECT_EQ(r.right - r.left, MulDiv(80, dpi, 96));
}

}  // namespace
}  // namespace qvx::test
