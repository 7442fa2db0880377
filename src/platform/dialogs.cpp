/*
 * Shows the modal dialogs, turning GBK texts into UTF-16 on the way in and back to GBK on the way
 * out. The input box starts as a template without controls. input_box keeps the state on its stack
 * and hands its address to the dialog procedure, which builds the controls, stores the typed text
 * and ends the dialog; the dialog's return value then decides whether that text counts. The folder
 * browser hands its starting folder to a callback in the same way.
 */
#include "platform/dialogs.h"

#include <shlobj.h>

#include <vector>

#include "platform/dpi.h"
#include "platform/text_convert.h"
#include "platform/ui_font.h"
#include "platform/unique_resource.h"

namespace qvx {

int message_box(HWND owner, std::string_view text, std::string_view caption, UINT flags) {
  return MessageBoxW(owner, widen(text).c_str(), widen(caption).c_str(), flags);
}

namespace {

// Must outlive the dialog: the controls use the fonts without owning them. The result is filled on
// OK only.
struct InputBoxState {
  std::wstring prompt;
  bool masked = false;
  std::wstring result;
  UiFonts fonts;
};

constexpr int kPromptId = 100;
constexpr int kEditId = 101;

// Until WM_INITDIALOG has stored the pointer, DWLP_USER is zero and state is null, hence the check
// at IDOK.
INT_PTR CALLBACK input_box_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<InputBoxState*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      const unsigned dpi = window_dpi(dialog);
      state->fonts = make_ui_fonts(dpi);
      auto px = [dpi](int v) { return scale_to_dpi(v, dpi); };
      HINSTANCE instance = GetModuleHandleW(nullptr);
      struct Item {
        const wchar_t* cls;
        const wchar_t* text;
        DWORD style;
        DWORD ex;
        int id, x, y, w, h;
      };
      const DWORD edit_style = ES_AUTOHSCROLL | WS_TABSTOP | (state->masked ? ES_PASSWORD : 0);
      // Positions are 96-DPI pixels in a 340 by 126 client area with 12-pixel margins: the Cancel
      // button ends at 250 + 78 = 328 and at 88 + 26 = 114. The order of the rows is also the tab
      // order.
      const Item items[] = {
          {L"STATIC", state->prompt.c_str(), SS_LEFT | SS_NOPREFIX, 0, kPromptId, 12, 12, 316, 36},
          {L"EDIT", L"", edit_style, WS_EX_CLIENTEDGE, kEditId, 12, 52, 316, 24},
          {L"BUTTON", L"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, IDOK, 166, 88, 78, 26},
          {L"BUTTON", L"取消", BS_PUSHBUTTON | WS_TABSTOP, 0, IDCANCEL, 250, 88, 78, 26},
      };
      for (const Item& item : items) {
        HWND control = CreateWindowExW(item.ex, item.cls, item.text, WS_CHILD | WS_VISIBLE | item.style,
                                       px(item.x), px(item.y), px(item.w), px(item.h), dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)),
                                       instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->fonts.normal.get()), FALSE);
      }
      SendDlgItemMessageW(dialog, kEditId, EM_LIMITTEXT, 1024, 0);
      // The client size is fixed by the layout, so the outer size is derived from it and the
      // dialog's actual styles; it replaces the template's size.
      RECT outer = window_rect_for_client(RECT{0, 0, px(340), px(126)},
                                          static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
                                          static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), dpi);
      const int w = outer.right - outer.left;
      const int h = outer.bottom - outer.top;
      // Centred on the owner when it is visible, else on the screen.
      RECT around{};
      HWND owner = GetWindow(dialog, GW_OWNER);
      if (owner && IsWindowVisible(owner)) {
        GetWindowRect(owner, &around);
      } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
      }
      // Half the leftover space goes on each side: an area 1920 wide and a box 346 wide give an
      // offset of 787. A box larger than its owner gets a negative offset and overhangs evenly.
      SetWindowPos(dialog, HWND_TOP, around.left + (around.right - around.left - w) / 2,
                   around.top + (around.bottom - around.top - h) / 2, w, h, 0);
      SetFocus(GetDlgItem(dialog, kEditId));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK && state) {
        HWND edit = GetDlgItem(dialog, kEditId);
        const int n = GetWindowTextLengthW(edit);
        // One extra character leaves room for the terminating null, and the second resize cuts the
        // string to what was really copied: for "abc", 4 characters shrink to 3.
        state->result.assign(static_cast<std::size_t>(n) + 1, L'\0');
        state->result.resize(static_cast<std::size_t>(GetWindowTextW(edit, state->result.data(), n + 1)));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the caption's close button arrive here as IDCANCEL too.
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// An empty dialog template with a caption; the controls are made at WM_INITDIALOG, where the
// DPI and the font are known.
std::vector<WORD> dialog_template(std::wstring_view caption) {
  // The header fills nine words; the menu, class and title must follow it directly, in that order.
  // The fields are set before the first push_back, which may move the buffer and leave t dangling.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* t = reinterpret_cast<DLGTEMPLATE*>(words.data());
  t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  t->cdit = 0;
  t->cx = 200;
  t->cy = 80;
  words.push_back(0);  // no menu
  words.push_back(0);  // the standard dialog class
  words.insert(words.end(), caption.begin(), caption.end());
  words.push_back(0);
  return words;
}

}  // namespace

std::optional<Text> input_box(HWND owner, std::string_view prompt, std::string_view caption,
                              bool masked) {
  InputBoxState state;
  state.prompt = widen(prompt);
  state.masked = masked;
  const std::vector<WORD> words = dialog_template(widen(caption));
  const INT_PTR answer = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner,
      input_box_proc, reinterpret_cast<LPARAM>(&state));
  // A dialog that could not be created also ends here, as nothing. OK on an empty field returns an
  // empty text instead.
  if (answer != IDOK) return std::nullopt;
  return narrow(state.result);
}

namespace {

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    // The data is the address of choose_folder's wide string. TRUE tells the browser that it gets
    // a path, not an item list.
    const auto* initial = reinterpret_cast<const std::wstring*>(data);
    if (initial && !initial->empty()) {
      SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(initial->c_str()));
    }
  }
  return 0;
}

// Searching by bytes is sound in GBK, where no trail byte equals a space. With two blanks before
// "C:\Tools" and one after, first is 2, last is 9 and 8 bytes remain.
Text trim_blanks(Text s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == Text::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

Text choose_folder(HWND owner, std::string_view title, std::string_view initial_folder) {
  // The new dialog style needs OLE on this thread; a thread that has it already keeps it.
  const HRESULT ole = OleInitialize(nullptr);
  // Both strings stay in named variables because info keeps bare pointers to them while the
  // browser runs.
  const std::wstring wide_title = widen(title);
  const std::wstring initial = widen(initial_folder);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = wide_title.c_str();
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  info.lpfn = browse_callback;
  info.lParam = reinterpret_cast<LPARAM>(&initial);
  Text chosen;
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) chosen = trim_blanks(narrow(path));
    CoTaskMemFree(item);
  }
  // Each successful OleInitialize needs its own OleUninitialize, even when OLE was already up on
  // the thread; a failed one must not be balanced.
  if (SUCCEEDED(ole)) OleUninitialize();
  return chosen;
}

}  // namespace qvx
