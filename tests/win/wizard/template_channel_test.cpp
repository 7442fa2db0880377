// The template host interface as a host sees it: the test finds the channel label and the query
// function with the helpers of the DLL authors' header and works through them; at the end the
// example host DLL runs inside a wizard.
#include <cstring>

#include "core/compressed_data.h"
#include "core/dll_args.h"
#include "core/md5_text.h"
#include "image_fixtures.h"
#include "platform/picture.h"
#include "qvx_host.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

namespace w = wizard;

constexpr std::string_view kReadme = "自述文本_开始\x01许可条款自述文本_开始end";

Text data_ini(std::string_view extra_main = "") {
  return Text("[Zorv软件安装配置]\r\nZorv软件名称=App\r\n软件版本=1.0\r\n公司名称=示例公司\r\n安装位置=C:\\App\r\n"
              "包内的程序名=app.exe\r\n") +
         Text(extra_main) +
         "[界面_可视]\r\n选择组件可视=真\r\n浏览目录可视=真\r\n[完成后选项_主运行程序]\r\n显示=真\r\n" + Text(kReadme);
}

std::intptr_t label(std::intptr_t code, std::intptr_t parameter = 0) {
  return qvx_label(qvx_find_label(), static_cast<int>(code), parameter);
}
std::intptr_t label(std::intptr_t code, const Text& text) { return label(code, reinterpret_cast<std::intptr_t>(text.c_str())); }

Text title_of(HWND h) {
  wchar_t buffer[512] = {};
  GetWindowTextW(h, buffer, 512);
  return narrow(buffer);
}

HWND child_with_text(HWND parent, std::string_view text) {
  for (HWND h : windows_below(parent)) {
    if (title_of(h) == text) return h;
  }
  return nullptr;
}

template <typename T>
std::vector<T> elements(const qvx_list_block* block) {
  const T* e = QVX_LIST_ELEMENTS(block, const T);
  return std::vector<T>(e, e + block->count);
}

TEST(TemplateChannel, PagesThroughTheLabel) {
  WizardRun run("qvx_tc_pages");
  run.file("data.ini", data_ini());
  run.create();
  ASSERT_EQ(qvx_find_label(), run[w::kSpareTitle].hwnd());

  // The page table: six record addresses, in page order.
  auto* table = reinterpret_cast<qvx_page_table*>(label(QVX_LABEL_PAGE_TABLE));
  for (int page = 0; page < QVX_PAGE_COUNT; ++page) {
    EXPECT_EQ(table->pages[page]->tab_position, page);
    EXPECT_EQ(table->pages[page]->shown, 1);
  }
  auto* shown = reinterpret_cast<qvx_list_var*>(label(QVX_LABEL_PAGE_SHOWN));
  EXPECT_EQ((*shown)->dimensions, 1);
  EXPECT_EQ(elements<std::int32_t>(*shown), run.state.page_shown.to_vector());

  // A host hides the components page by writing the shown flags.
  QVX_LIST_ELEMENTS(*shown, std::int32_t)[2] = 0;
  run.press(w::kNextButton);
  run.press(w::kNextButton);
  EXPECT_EQ(run.page(), 3);

  EXPECT_EQ(label(QVX_LABEL_PAGE_COUNT), 6);
  EXPECT_EQ(label(QVX_LABEL_CURRENT_PAGE), 3);
  EXPECT_EQ(label(QVX_LABEL_INSERT_PAGE, 6), 6);
  EXPECT_EQ(label(QVX_LABEL_INSERT_PAGE, 2), 2);
  EXPECT_EQ(label(QVX_LABEL_INSERT_PAGE, 99), -1);
  EXPECT_EQ(label(QVX_LABEL_PAGE_COUNT), 8);
  EXPECT_EQ(label(QVX_LABEL_CURRENT_PAGE), 4);  // the folder page moved up with the insertion
  EXPECT_TRUE(IsWindowVisible(run[w::kPathEdit].hwnd()));

  // Straight to the finished page: nothing is installed; the hosts and the page hook hear of it.
  constexpr std::uintptr_t kHook = 0x1234;
  EXPECT_EQ(label(QVX_LABEL_PAGE_CHANGE_HOOK, kHook), 0);
  run.notices.clear();
  EXPECT_EQ(label(QVX_LABEL_SET_PAGE, 7), 0);
  EXPECT_EQ(run.page(), 7);
  EXPECT_EQ(run.installs, 0);
  EXPECT_EQ(run.notices, std::vector<Text>{"，整数型，1001\r\n，整数型，7\r\n"});
  ASSERT_FALSE(run.hook_calls.empty());
  EXPECT_EQ(run.hook_calls.back().first, kHook);
  EXPECT_EQ(run.hook_calls.back().second, (std::array<std::uintptr_t, 15>{7}));

  EXPECT_EQ(label(1012, 5), 0);  // unknown codes answer 0
  EXPECT_EQ(label(999), 0);

  // The window moved: the hosts hear of it with its state.
  run.notices.clear();
  RECT rc{};
  GetWindowRect(run.window_handle(), &rc);
  SetWindowPos(run.window_handle(), nullptr, rc.left + 7, rc.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(run.notices, std::vector<Text>{"，整数型，1004……，整数型，0"});
}

TEST(TemplateChannel, PageBodiesInTheWizardsStyle) {
  WizardRun run("qvx_tc_body");
  run.file("data.ini", data_ini());
  run.file("界面小图片.jpg", kAlphaPng);
  run.create();
  const HWND container = run[w::kPages].hwnd();

  const HWND body = reinterpret_cast<HWND>(label(QVX_LABEL_NEW_PAGE_BODY, Text("隐私条款$，请阅读隐私条款")));
  ASSERT_TRUE(body);
  EXPECT_EQ(GetParent(body), container);
  EXPECT_TRUE(IsWindowVisible(body));
  RECT rc{};
  GetWindowRect(body, &rc);
  RECT pages{};
  GetWindowRect(container, &pages);
  EXPECT_EQ(rc.left, pages.left);
  EXPECT_EQ(rc.top, pages.top);
  EXPECT_GE(rc.right - rc.left, 500);

  // Header with title and subtitle, picture with the package's header picture, company line.
  const HWND title = child_with_text(body, "隐私条款");
  const HWND subtitle = child_with_text(body, "请阅读隐私条款");
  ASSERT_TRUE(title && subtitle);
  const HWND header = GetParent(title);
  EXPECT_NE(header, body);
  EXPECT_EQ(GetParent(subtitle), header);
  EXPECT_EQ(GetParent(header), body);
  const int header_id = run.wizard->form().find(header);
  EXPECT_EQ(run.wizard->form().control(header_id).place(), (Place{0, 0, 501, 53}));
  EXPECT_EQ(run.wizard->form().control(run.wizard->form().find(title)).place(), (Place{15, 5, 90, 23}));
  const HWND copyright = child_with_text(body, run[w::kCopyrightFolder].text());
  ASSERT_TRUE(copyright);
  EXPECT_EQ(GetParent(copyright), body);
  EXPECT_TRUE(IsWindowVisible(copyright));
  EXPECT_TRUE(title_of(copyright).starts_with("示例公司"));
  const HWND picture = run.state.picture_objects[6]->box();
  ASSERT_TRUE(picture);
  EXPECT_EQ(GetParent(picture), header);
  EXPECT_TRUE(IsWindowVisible(picture));
  // Only the frames themselves were copied: the spare model's title is nowhere in the body.
  EXPECT_EQ(child_with_text(body, "备用的传递消息"), nullptr);
  EXPECT_EQ(windows_below(body).size(), 5u);  // header, title, subtitle, picture, company line
  // The channel label is still the only window with its text.
  EXPECT_EQ(qvx_find_label(), run[w::kSpareTitle].hwnd());

  // "NO" and "NO": the body alone.
  const HWND bare = reinterpret_cast<HWND>(label(QVX_LABEL_NEW_PAGE_BODY, Text("NO$，NO")));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(IsWindowVisible(bare));
  const auto bare_children = windows_below(bare);
  EXPECT_FALSE(bare_children.empty());
  for (HWND h : bare_children) EXPECT_FALSE(IsWindowVisible(h)) << title_of(h);
}

TEST(TemplateChannel, TemplatePagesDescribeTheWizardsPages) {
  WizardRun run("qvx_tc_template_pages");
  run.file("data.ini", data_ini());
  run.create();
  const std::string_view frames[] = {w::kWelcomeFrame, w::kLicenceFrame, w::kComponentsFrame,
                                     w::kFolderFrame,  w::kInstallingFrame, w::kFinishedFrame};
  for (int round = 0; round < 2; ++round) {
    auto* record = reinterpret_cast<qvx_template_pages*>(label(QVX_LABEL_TEMPLATE_PAGES));
    ASSERT_TRUE(record);
    for (int page = 0; page < QVX_PAGE_COUNT; ++page) {
      const HWND frame = run[frames[page]].hwnd();
      EXPECT_EQ(record->pages[page]->frame, frame);
      std::vector<HWND> want = windows_below(frame);
      EXPECT_EQ(elements<HWND>(record->pages[page]->children), want) << frames[page];
      EXPECT_FALSE(want.empty());
    }
    EXPECT_STREQ(record->config_dir, run.state.config_dir.c_str());
    EXPECT_TRUE(run.state.child_windows.empty());
  }
}

TEST(TemplateChannel, FoldersPayloadListsAndTextVariables) {
  WizardRun run("qvx_tc_texts");
  run.file("data.ini", data_ini("浏览目录自动添加=App\r\n"));
  run.create();

  EXPECT_EQ(label(QVX_LABEL_SET_INSTALL_DIR, Text("D:\\新目录")), 0);
  EXPECT_EQ(run.state.install_dir.str(), "D:\\新目录");
  EXPECT_EQ(run[w::kPathEdit].text(), "D:\\新目录");
  const char* cell = nullptr;
  EXPECT_EQ(label(QVX_LABEL_GET_INSTALL_DIR, reinterpret_cast<std::intptr_t>(&cell)), 0);
  ASSERT_TRUE(cell);
  EXPECT_STREQ(cell, "D:\\新目录");
  EXPECT_EQ(label(QVX_LABEL_GET_INSTALL_DIR, 0), 0);  // no cell: nothing written

  // The payload lists: the host gets the variables and puts texts of its own into them.
  qvx_text_var* exclude = nullptr;
  qvx_text_var* include = nullptr;
  label(QVX_LABEL_PAYLOAD_LISTS, dec(reinterpret_cast<std::uintptr_t>(&exclude)) + "$，" +
                                     dec(reinterpret_cast<std::uintptr_t>(&include)));
  ASSERT_TRUE(exclude && include);
  static const char kSkipped[] = "docs\\*,*.pdb";
  *exclude = kSkipped;
  EXPECT_EQ(run.state.payload_exclude_list.str(), kSkipped);
  EXPECT_TRUE(run.state.payload_include_list.empty());
  qvx_text_var* include_only = nullptr;
  label(QVX_LABEL_PAYLOAD_LISTS, "0$，" + dec(reinterpret_cast<std::uintptr_t>(&include_only)));
  EXPECT_EQ(include_only, include);

  // Two requests: six addresses, the same three twice.
  label(QVX_LABEL_TEXT_VARIABLES);
  auto* variables = reinterpret_cast<qvx_list_var*>(label(QVX_LABEL_TEXT_VARIABLES));
  const auto addresses = elements<qvx_text_var*>(*variables);
  ASSERT_EQ(addresses.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(addresses[i], addresses[i + 3]);
  EXPECT_STREQ(*addresses[1], "D:\\新目录");
  EXPECT_STREQ(*addresses[2], "App");
  EXPECT_EQ(*addresses[0], nullptr);
  static const char kChoice[] = "1$，0$，0";
  *addresses[0] = kChoice;
  EXPECT_EQ(run.state.template_shortcut_choice.str(), kChoice);
}

TEST(TemplateChannel, InstallWithThePasswordOfTheHost) {
  WizardRun run("qvx_tc_install");
  run.file("data.ini", data_ini("安装密码=" + md5_text("密钥") + "\r\n"));
  run.create();
  // A wrong password: no question, no installation, the wizard stays where it was.
  EXPECT_EQ(label(QVX_LABEL_INSTALL, Text("错误$，0$，0")), -1);
  EXPECT_EQ(run.installs, 0);
  EXPECT_EQ(run.page(), 0);
  EXPECT_TRUE(run[w::kNextButton].enabled());

  EXPECT_EQ(label(QVX_LABEL_INSTALL, Text("密钥$，4096$，8192")), 0);
  EXPECT_EQ(run.installs, 1);
  EXPECT_EQ(run.state.install_password, "密钥");
  EXPECT_EQ(run.state.progress_hooks, (std::vector<RoutineAddress>{0, 0, 4096, 8192}));
  EXPECT_EQ(run.page(), 5);
  EXPECT_TRUE(run[w::kNextButton].enabled());
}

TEST(TemplateChannel, QueryFunction) {
  WizardRun run("qvx_tc_query");
  run.file("data.ini", data_ini());
  run.create();
  const qvx_query_fn query = qvx_find_query();
  ASSERT_TRUE(query);

  // The callback window: hidden away at -999, -999 with no size, titled with the address.
  HWND callback = nullptr;
  for (HWND h : windows_below(run.window_handle())) {
    if (title_of(h).starts_with("备用的传递消息I_")) callback = h;
  }
  ASSERT_TRUE(callback);
  EXPECT_EQ(GetParent(callback), run.window_handle());
  EXPECT_EQ(title_of(callback), "备用的传递消息I_" + dec(reinterpret_cast<std::uintptr_t>(query)));
  EXPECT_TRUE(GetWindowLongW(callback, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  RECT rc{};
  GetWindowRect(callback, &rc);
  EXPECT_EQ(rc.right - rc.left, 0);

  const std::string_view pictures[] = {w::kWelcomePicture, w::kLicencePicture,    w::kComponentsPicture,
                                       w::kFolderPicture,  w::kInstallingPicture, w::kFinishedPicture};
  for (int page = 0; page < QVX_PAGE_COUNT; ++page) {
    EXPECT_EQ(query(QVX_QUERY_PAGE_PICTURE, page, 0), reinterpret_cast<std::intptr_t>(run[pictures[page]].hwnd()));
  }
  EXPECT_EQ(query(QVX_QUERY_PAGE_PICTURE, 6, 0), 0);
  EXPECT_EQ(query(QVX_QUERY_BUTTON, QVX_BUTTON_BACK, 0), reinterpret_cast<std::intptr_t>(run[w::kBackButton].hwnd()));
  EXPECT_EQ(query(QVX_QUERY_BUTTON, QVX_BUTTON_NEXT, 0), reinterpret_cast<std::intptr_t>(run[w::kNextButton].hwnd()));
  EXPECT_EQ(query(QVX_QUERY_BUTTON, QVX_BUTTON_CANCEL, 0),
            reinterpret_cast<std::intptr_t>(run[w::kCancelButton].hwnd()));
  EXPECT_EQ(query(QVX_QUERY_BUTTON, 104, 0), 0);

  // Dragging by any point: the window answers its client area as caption.
  RECT client{};
  GetClientRect(run.window_handle(), &client);
  POINT middle{client.right / 2, client.bottom / 2};
  ClientToScreen(run.window_handle(), &middle);
  auto hit = [&] { return SendMessageW(run.window_handle(), WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)); };
  EXPECT_EQ(hit(), HTCLIENT);
  EXPECT_EQ(query(QVX_QUERY_DRAG_ANYWHERE, 1, 0), 0);
  EXPECT_EQ(hit(), HTCAPTION);
  query(QVX_QUERY_DRAG_ANYWHERE, 0, 0);
  EXPECT_EQ(hit(), HTCLIENT);

  // The finished page's options as records.
  auto* options = reinterpret_cast<qvx_list_var*>(query(QVX_QUERY_FINISH_OPTIONS, 0, 0));
  const auto records = elements<qvx_finish_option*>(*options);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0]->caption, "运行 App 1.0");
  EXPECT_STREQ(records[0]->command, "%安装包安装位置%\\app.exe");
  EXPECT_EQ(records[0]->shown, 1);

  EXPECT_EQ(query(1006, 0, 0), 0);
}

// A host that asks, while the wizard is being created, for it to stay hidden.
TEST(TemplateChannel, HostKeepsTheWizardHidden) {
  WizardRun run("qvx_tc_hidden");
  run.file("data.ini", data_ini());
  run.during_creation = [] { qvx_find_query()(QVX_QUERY_SET_VISIBLE, 0, 0); };
  run.create();
  EXPECT_EQ(run.state.wizard_visible, 0);
  EXPECT_FALSE(IsWindowVisible(run.window_handle()));
}

// The configuration's DLL calls: QVXDLL.db (compressed) and QVXDLL_s.ini, one piece per call.
void configure_dlls(WizardRun& run, const std::vector<std::pair<const char*, const char*>>& dll_exports) {
  Bytes db, ini;
  for (const auto& [dll, export_name] : dll_exports) {
    if (!db.empty()) {
      db += kDllPieceMarker;
      ini += kDllPieceMarker;
    }
    const Bytes image = read_file(exe_dir() + "\\" + dll);
    ASSERT_FALSE(image.empty()) << dll;
    ini += "DLLmd0DLLmd_endDLLname" + Text(export_name) + "DLLname_endDLLparamDLLparam_end";
    db += "DLLmd0DLLmd_endDLLparam_end" + image;
  }
  run.file("QVXDLL.db", compress_data(db));
  run.file("QVXDLL_s.ini", ini);
}

TEST(TemplateChannel, ExampleHostAddsItsPageAndHoldsNextUntilTicked) {
  WizardRun run("qvx_tc_example");
  run.file("data.ini", data_ini());
  // A DLL without vapo_msg comes first: the host still hears every notice.
  configure_dlls(run, {{"qvx_probe_test.dll", "probe_cdecl"}, {"privacy_host.dll", "privacy_start"}});
  run.real_dlls = true;
  run.create();
  ASSERT_EQ(run.state.loaded_dlls.size(), 2u);

  // The page sits after the licence; the wizard's pages moved up by one.
  EXPECT_EQ(run[w::kPages].tab_count(), 7);
  EXPECT_EQ(run.state.page_shown.to_vector(), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(run.wizard->position(kComponents), 3);
  EXPECT_EQ(run.wizard->position(kFinished), 6);
  const HWND agree = child_with_text(run[w::kPages].hwnd(), "我同意隐私条款");
  const HWND hint = child_with_text(run[w::kPages].hwnd(), "请先勾选“我同意隐私条款”。");
  ASSERT_TRUE(agree && hint);
  EXPECT_EQ(run.page(), 0);
  EXPECT_FALSE(IsWindowVisible(agree));

  run.press(w::kNextButton);
  run.press(w::kNextButton);  // 我接受(&I)
  ASSERT_EQ(run.page(), 2);
  EXPECT_TRUE(IsWindowVisible(agree));
  EXPECT_TRUE(IsWindowVisible(child_with_text(run[w::kPages].hwnd(), "隐私条款")));
  EXPECT_EQ(run[w::kNextButton].text(), "下一步(&N)");
  EXPECT_TRUE(IsWindowVisible(run[w::kBackButton].hwnd()));
  EXPECT_FALSE(IsWindowVisible(run[w::kLicenceText].hwnd()));

  // Next without the tick: the page stays and says why.
  run.press(w::kNextButton);
  EXPECT_EQ(run.page(), 2);
  EXPECT_TRUE(IsWindowVisible(hint));
  // Back is never held.
  run.press(w::kBackButton);
  EXPECT_EQ(run.page(), 1);
  EXPECT_FALSE(IsWindowVisible(agree));
  run.press(w::kNextButton);
  ASSERT_EQ(run.page(), 2);
  EXPECT_FALSE(IsWindowVisible(hint));

  SendMessageW(agree, BM_CLICK, 0, 0);
  run.press(w::kNextButton);
  EXPECT_EQ(run.page(), 3);
  EXPECT_FALSE(IsWindowVisible(agree));
  EXPECT_TRUE(IsWindowVisible(run[w::kComponentTree].hwnd()));
}

}  // namespace
}  // namespace qvx::test
