// An example template host: it adds a page "隐私条款" after the licence page, built in the
// wizard's style, with the terms and a check box "我同意隐私条款", and keeps the wizard on that
// page until the box is ticked.
//
// The package configuration calls privacy_start when the wizard is created (moment 0, no
// arguments); from then on the wizard tells the DLL about its events through vapo_msg.
//
// Narrow texts are GBK: this file is compiled with -fexec-charset=GBK. The DLL's own controls
// are Unicode windows and take wide texts.
#include <windows.h>

#include "qvx_host.h"

namespace {

HWND g_label;         // the wizard's channel label
qvx_query_fn g_query;  // the wizard's query function
HWND g_body;          // our page's body
HWND g_terms;         // the terms (read-only edit box)
HWND g_agree;         // the check box
HWND g_hint;          // shown when Next is pressed without the tick
int g_position = -1;  // our page's tab position
WNDPROC g_body_proc;  // the body's own window procedure
HBRUSH g_white;

// Title and subtitle of the page header.
const char kHeader[] = "隐私条款" QVX_FIELD_SEPARATOR "请阅读隐私条款，同意后才能继续安装。";
const wchar_t kIntro[] = L"请阅读下面的隐私条款。勾选“我同意隐私条款”后单击 [下一步(N)] 继续。";
const wchar_t kTerms[] =
    L"隐私条款\r\n\r\n"
    L"1. 本软件在安装过程中不收集任何个人信息。\r\n\r\n"
    L"2. 本软件运行时仅在您的计算机上保存设置，不会将其发送到任何服务器。\r\n\r\n"
    L"3. 您可以随时卸载本软件，卸载时将删除它保存的全部设置。";
const wchar_t kAgree[] = L"我同意隐私条款";
const wchar_t kHint[] = L"请先勾选“我同意隐私条款”。";

// Places of our controls inside the body, in 96-DPI pixels like the wizard's own pages.
struct Place {
  int left, top, width, height;
};
constexpr Place kIntroPlace{18, 64, 456, 24};
constexpr Place kTermsPlace{18, 92, 455, 146};
constexpr Place kAgreePlace{18, 246, 200, 22};
constexpr Place kHintPlace{226, 249, 250, 18};

// The body covers 999 x 999 design pixels: its size in screen pixels gives the wizard's scale.
int scaled(int design) {
  RECT rc{};
  GetClientRect(g_body, &rc);
  return MulDiv(design, rc.right - rc.left, 999);
}

HWND make_control(const wchar_t* cls, const wchar_t* text, DWORD style, DWORD ex, const Place& p, HFONT font) {
  HWND h = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, scaled(p.left), scaled(p.top),
                           scaled(p.width), scaled(p.height), g_body, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return h;
}

bool agreed() { return SendMessageW(g_agree, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The body's colours for our controls (the terms on white, the hint in red), and the tick
// taking the hint away.
LRESULT CALLBACK body_proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_CTLCOLORSTATIC) {
    const auto control = reinterpret_cast<HWND>(lp);
    const auto dc = reinterpret_cast<HDC>(wp);
    if (control == g_terms) {
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(g_white);
    }
    if (control == g_hint) {
      const LRESULT brush = CallWindowProcW(g_body_proc, hwnd, message, wp, lp);
      SetTextColor(dc, RGB(0xC0, 0x00, 0x00));
      return brush;
    }
  }
  if (message == WM_COMMAND && reinterpret_cast<HWND>(lp) == g_agree && HIWORD(wp) == BN_CLICKED && agreed()) {
    ShowWindow(g_hint, SW_HIDE);
  }
  return CallWindowProcW(g_body_proc, hwnd, message, wp, lp);
}

// Inserts a page at `position`: the wizard moves its pages, the page table and the list of
// shown pages are ours to update.
bool insert_page(int position) {
  if (qvx_label(g_label, QVX_LABEL_INSERT_PAGE, position) != position) return false;
  auto* table = reinterpret_cast<qvx_page_table*>(qvx_label(g_label, QVX_LABEL_PAGE_TABLE, 0));
  for (qvx_page_record* page : table->pages) {
    if (page->tab_position >= position) ++page->tab_position;
  }
  // A list grows by a new block; the old one stays where it is (the wizard may still read it).
  auto* shown = reinterpret_cast<qvx_list_var*>(qvx_label(g_label, QVX_LABEL_PAGE_SHOWN, 0));
  const qvx_list_block* old = *shown;
  const int count = old->count > position ? old->count + 1 : position + 1;
  auto* block = static_cast<qvx_list_block*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(qvx_list_block) + sizeof(int32_t) * count));
  if (!block) return false;
  block->dimensions = 1;
  block->count = count;
  const int32_t* from = QVX_LIST_ELEMENTS(old, const int32_t);
  int32_t* to = QVX_LIST_ELEMENTS(block, int32_t);
  for (int i = 0, j = 0; i < count; ++i) to[i] = i == position ? 1 : (j < old->count ? from[j++] : 0);
  *shown = block;
  return true;
}

// Back and Next as the wizard sets them on its inner pages.
void set_buttons() {
  HWND back = reinterpret_cast<HWND>(g_query(QVX_QUERY_BUTTON, QVX_BUTTON_BACK, 0));
  HWND next = reinterpret_cast<HWND>(g_query(QVX_QUERY_BUTTON, QVX_BUTTON_NEXT, 0));
  SetWindowTextW(back, L"上一步(&P)");
  SetWindowTextW(next, L"下一步(&N)");
  EnableWindow(back, TRUE);
  EnableWindow(next, TRUE);
  ShowWindow(back, SW_SHOWNA);
  ShowWindow(next, SW_SHOWNA);
}

}  // namespace

extern "C" {

// Called once while the wizard is created, before it is shown.
QVX_EXPORT int QVX_CALL privacy_start(void) {
  g_label = qvx_find_label();
  g_query = qvx_find_query();
  if (!g_label || !g_query) return 0;
  auto* table = reinterpret_cast<qvx_page_table*>(qvx_label(g_label, QVX_LABEL_PAGE_TABLE, 0));
  const int position = table->pages[QVX_PAGE_LICENCE]->tab_position + 1;
  if (!insert_page(position)) return 0;
  g_position = position;

  g_body = reinterpret_cast<HWND>(qvx_label(g_label, QVX_LABEL_NEW_PAGE_BODY, reinterpret_cast<intptr_t>(kHeader)));
  if (!g_body) return 0;
  // The body belongs to no page of the container: it is ours to show on our page only.
  ShowWindow(g_body, SW_HIDE);
  g_white = GetSysColorBrush(COLOR_WINDOW);
  // The wizard's text font, as its buttons use it.
  HWND next = reinterpret_cast<HWND>(g_query(QVX_QUERY_BUTTON, QVX_BUTTON_NEXT, 0));
  const auto font = reinterpret_cast<HFONT>(SendMessageW(next, WM_GETFONT, 0, 0));
  make_control(L"Static", kIntro, SS_LEFT | SS_NOPREFIX, 0, kIntroPlace, font);
  g_terms = make_control(L"Edit", kTerms, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                         WS_EX_CLIENTEDGE, kTermsPlace, font);
  g_agree = make_control(L"Button", kAgree, BS_AUTOCHECKBOX | WS_TABSTOP, 0, kAgreePlace, font);
  g_hint = make_control(L"Static", kHint, SS_LEFT | SS_NOPREFIX, 0, kHintPlace, font);
  ShowWindow(g_hint, SW_HIDE);
  g_body_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_body, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(body_proc)));
  return 1;
}

// The wizard's notices.
QVX_EXPORT int QVX_CALL vapo_msg(int notice, int param1, int param2) {
  if (g_position < 0) return QVX_ANSWER_GO_ON;
  switch (notice) {
    case QVX_NOTICE_PAGE_CHANGED:
      ShowWindow(g_body, param1 == g_position ? SW_SHOW : SW_HIDE);
      if (param1 == g_position) {
        ShowWindow(g_hint, SW_HIDE);
        set_buttons();
      }
      return QVX_ANSWER_GO_ON;
    case QVX_NOTICE_NAVIGATE:
      if (param1 == g_position && param2 == QVX_DIRECTION_NEXT && !agreed()) {
        ShowWindow(g_hint, SW_SHOW);
        SetFocus(g_agree);
        MessageBeep(MB_ICONWARNING);
        return QVX_ANSWER_VETO;
      }
      return QVX_ANSWER_GO_ON;
    default:
      return QVX_ANSWER_GO_ON;
  }
}

}  // extern "C"
