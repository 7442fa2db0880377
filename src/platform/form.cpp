/*
 * Builds a form's windows from its table, makes each control's window on first need, copies
 * controls at run time and turns window messages into handler calls. create() stores one record
 * per row in a vector whose index is the control's id, and makes only the top-level window. Later
 * requests pass through ensure(), which makes missing parents first, calls create_window() and
 * restores the stacking order of the table. route() goes the other way, from a window handle or
 * command id back to a record and its handler. Ids stay valid because destroy() alone clears the
 * records, and clone() removes only a record it has just added.
 */
#include "platform/form.h"
#include "platform/form_parts.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/dpi.h"
#include "platform/picture.h"
#include "platform/text_convert.h"

namespace qvx {

namespace form_detail {

// Puts a carriage return before each line feed that has none, so "a\nb\r\nc" becomes
// "a\r\nb\r\nc". Pairs already complete are left as they are.
std::wstring with_crlf(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

// The buffer has one place more than the reported length because GetWindowTextW counts the
// terminator in its limit. The reported length can exceed the real one, so the string is cut to
// what the second call copied. A null window gives an empty text.
Text window_text(HWND hwnd) {
  if (!hwnd) return {};
  int n = GetWindowTextLengthW(hwnd);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd, w.data(), n + 1);
  w.resize(static_cast<std::size_t>(std::max(n, 0)));
  return narrow(w);
}

}  // namespace form_detail

using namespace form_detail;

// Makes the window of one existing record. A child needs its parent's window first, which ensure()
// and copy() see to. True for a timer means there was nothing to make, so its hwnd stays null.
bool Form::Impl::create_window(int id) {
  Node& n = *nodes[id];
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring text = widen(n.text);
  if (n.kind == Kind::timer) return true;
  if (n.kind == Kind::window) {
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    n.hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, text.c_str(), style, CW_USEDEFAULT,
                             CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, self);
    if (!n.hwnd) return false;
    // The DPI is read from the window just made, so fonts and final size come after creation; 100
    // by 100 is only provisional. The size must be settled before GetWindowRect measures it for
    // centring.
    dpi = window_dpi(n.hwnd);
    fonts = make_ui_fonts(dpi);
    apply_place(n);
    // Centred in the work area of the window's screen.
    RECT outer;
    GetWindowRect(n.hwnd, &outer);
    MONITORINFO mi{sizeof mi, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(n.hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    const int w = outer.right - outer.left;
    const int h = outer.bottom - outer.top;
    const RECT& work = mi.rcWork;
    // For a work area of 1920 by 1040 at 0,0 and a window of 600 by 400 this gives left 660 and
    // top 320. A window larger than the work area would give a negative offset; the maximum with 0
    // keeps its caption and left edge reachable.
    SetWindowPos(n.hwnd, nullptr, work.left + std::max(0L, (work.right - work.left - w) / 2),
                 work.top + std::max(0L, (work.bottom - work.top - h) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }

  Node* parent = at(n.parent);
  if (!parent || !parent->hwnd) return false;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD ex = 0;
  const wchar_t* cls = nullptr;
  switch (n.kind) {
    case Kind::frame:
    case Kind::group:
      cls = kFrameClass;
      style |= WS_CLIPCHILDREN;
      ex |= WS_EX_CONTROLPARENT;
      break;
    case Kind::label:
      cls = L"STATIC";
      style |= SS_LEFT | SS_NOPREFIX;
      // A static control lets the mouse through to its parent unless it asks for notifications.
      if (n.handlers.mouse_move) style |= SS_NOTIFY;
      break;
    case Kind::edit:
      cls = L"EDIT";
      style |= WS_TABSTOP;
      if (n.look & kMultiline) {
        style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
      } else {
        style |= ES_AUTOHSCROLL;
      }
      if (n.look & (kReadOnly | kBranding)) style |= ES_READONLY;
      // Disabled and without a tab stop, the line takes neither clicks nor keyboard focus.
      if (n.look & kBranding) style = (style | WS_DISABLED) & ~static_cast<DWORD>(WS_TABSTOP);
      if (n.look & kBorder) ex |= WS_EX_CLIENTEDGE;
      break;
    case Kind::button:
      cls = L"BUTTON";
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    case Kind::check_box:
      cls = L"BUTTON";
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case Kind::tab:
      cls = WC_TABCONTROLW;
      style |= WS_CLIPCHILDREN;
      ex |= WS_EX_CONTROLPARENT;
      break;
    case Kind::tree:
      cls = WC_TREEVIEWW;
      style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP;
      if (n.look & kBorder) ex |= WS_EX_CLIENTEDGE;
      break;
    case Kind::list:
      cls = WC_LISTVIEWW;
      style |= LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
      if (n.look & kBorder) ex |= WS_EX_CLIENTEDGE;
      break;
    case Kind::progress:
      cls = PROGRESS_CLASSW;
      break;
    case Kind::picture:
      cls = kPictureClass;
      break;
    // Both kinds have returned above; they are listed so that the switch names every kind.
    case Kind::window:
    case Kind::timer:
      return false;
  }
  // Made in its place and, when it shows, visible: a move and a show afterwards would cost two
  // more trips to the window server for each of the wizard's controls.
  const bool shown = on_screen(n);
  if (shown) style |= WS_VISIBLE;
  // A tab's text is its list of page titles, so it is not given as a window text. The command id
  // travels in the menu argument, which is where Windows takes a child's identifier from.
  n.hwnd = CreateWindowExW(ex, cls, n.kind == Kind::tab ? L"" : text.c_str(), style, px(n.place.left),
                           px(n.place.top), px(n.place.width), px(n.place.height), parent->hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(n.command_id)), instance, self);
  if (!n.hwnd) return false;
  if (n.kind != Kind::frame && n.kind != Kind::group && n.kind != Kind::picture) {
    SetWindowSubclass(n.hwnd, control_subclass, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  switch (n.kind) {
    case Kind::tree:
      // Given after creation: Wine and older Windows make the check box images only then.
      SetWindowLongPtrW(n.hwnd, GWL_STYLE, GetWindowLongPtrW(n.hwnd, GWL_STYLE) | TVS_CHECKBOXES);
      break;
    case Kind::list: {
      SendMessageW(n.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      column.cx = 100;
      SendMessageW(n.hwnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
      break;
    }
    case Kind::progress:
      SendMessageW(n.hwnd, PBM_SETRANGE32, 0, 100);
      break;
    case Kind::tab: {
      // Pages are counted by line feeds, so each title must end with one: "A\nB\n" makes two
      // pages. A page without a title of its own gets a blank one.
      const std::vector<Text> titles = split(n.text, "\n");
      n.pages = static_cast<int>(std::count(n.text.begin(), n.text.end(), '\n'));
      for (int p = 0; p < n.pages; ++p) {
        std::wstring title = static_cast<std::size_t>(p) < titles.size() ? widen(titles[p]) : L"";
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        SendMessageW(n.hwnd, TCM_INSERTITEMW, p, reinterpret_cast<LPARAM>(&item));
      }
      // The titles now live in the tab control; clone() needs only the page count.
      n.text.clear();
      break;
    }
    default:
      break;
  }
  // A multi-line edit box breaks lines at CR LF only, so the text given at creation is replaced by
  // its converted form.
  if (n.kind == Kind::edit && (n.look & kMultiline)) {
    SetWindowTextW(n.hwnd, with_crlf(text).c_str());
  }
  apply_font(n);
  if (n.kind == Kind::list) apply_place(n);  // the column's width follows the client area
  return true;
}

// Copies one record, makes its window and then does the same for its children. The name and the
// handlers are not copied, so the caller attaches handlers to the new id. Gives -1 when the window
// cannot be made.
int Form::Impl::clone(int source, int parent, int page, bool with_children) {
  const Node& s = *nodes[source];
  auto copy = std::make_unique<Node>();
  copy->kind = s.kind;
  copy->parent = parent;
  copy->page = page;
  copy->place = s.place;
  copy->look = s.look;
  copy->own_visible = s.own_visible;
  copy->picture = s.picture;
  // The window holds the current text, which may differ from what the record was created with.
  copy->text = s.hwnd ? window_text(s.hwnd) : s.text;
  // Three pages give "\n\n\n", which create_window() counts as three untitled pages.
  if (s.kind == Kind::tab) copy->text.assign(static_cast<std::size_t>(s.pages), '\n');
  const int id = static_cast<int>(nodes.size());
  copy->command_id = kFirstCommandId + id;
  // The children to copy, taken before the copy adds nodes of its own.
  std::vector<int> children;
  for (std::size_t i = 0; with_children && i < nodes.size(); ++i) {
    if (nodes[i]->parent == source) children.push_back(static_cast<int>(i));
  }
  nodes.push_back(std::move(copy));
  if (!create_window(id)) {
    // The failed record is still the last one, so removing it shifts no other id.
    nodes.pop_back();
    return -1;
  }
  for (int child : children) clone(child, id, nodes[child]->page, true);
  return id;
}

// Gives the record with its window made, parents first by recursion. The record comes back even
// when its window could not be made, so callers must test hwnd; null means there is no such
// record. The top-level window is never made here, only by create().
Form::Node* Form::Impl::ensure(int id) {
  Node* n = at(id);
  if (!n || n->hwnd || n->kind == Kind::window || n->kind == Kind::timer) return n;
  const Node* parent = ensure(n->parent);
  if (!parent || !parent->hwnd || !create_window(id)) return n;
  // Below the nearest earlier row of the same parent that has a window, so above every later
  // one: overlapping controls (the separators over the white panels, the buttons over the
  // pages) and the Tab order depend on it.
  HWND above = HWND_TOP;
  // With rows 3, 5 and 9 under one parent and windows for 3 and 9, making 5 finds 3 first and goes
  // directly below it, which leaves it above 9. Without an earlier sibling it goes to the top.
  for (int i = id - 1; i >= 0; --i) {
    if (nodes[i]->parent == n->parent && nodes[i]->hwnd) {
      above = nodes[i]->hwnd;
      break;
    }
  }
  SetWindowPos(n->hwnd, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  if (n->kind == Kind::list && !n->pending_lines.empty()) {
    // The lines are taken out of the record before the Control, which works on this same record,
    // appends them to the new window.
    const std::vector<Text> lines = std::move(n->pending_lines);
    n->pending_lines.clear();
    const Control list = self->control(id);
    list.list_append_all(lines);
    if (n->pending_selected >= 0) list.list_select(n->pending_selected);
  }
  n->pending_selected = -1;
  return n;
}

// Records know their parent but not their children, so each level scans the whole vector. The
// parent comes before its children.
void Form::Impl::ensure_subtree(int id) {
  ensure(id);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i]->parent == id) ensure_subtree(static_cast<int>(i));
  }
}

// Runs for the message that route() posts. The item's position in the record's list is the index
// handlers know; an item no longer in that list is ignored.
void Form::Impl::tree_check_toggled(int id, HTREEITEM item) {
  Node* n = at(id);
  if (!n) return;
  auto it = std::find(n->items.begin(), n->items.end(), item);
  if (it == n->items.end()) return;
  const int index = static_cast<int>(it - n->items.begin());
  if (n->handlers.check_changed) n->handlers.check_changed(index, self->control(id).tree_check(index));
}

// Every case that answers returns directly with handled still true; a break leads to the end,
// where it becomes false and the caller knows the message was not dealt with.
LRESULT Form::Impl::route(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, bool& handled) {
  handled = true;
  switch (message) {
    case WM_COMMAND: {
      // A control's own notification carries its window in lParam; a command from dialog
      // navigation can carry none, and is then looked up by its identifier.
      int id = find(reinterpret_cast<HWND>(lp));
      if (id < 0 && lp == 0) {
        // Enter and Escape from the dialog navigation: the default button, or a close request.
        if (LOWORD(wp) == IDCANCEL) {
          Node* root = at(0);
          if (root && root->handlers.close_request) root->handlers.close_request();
          return 0;
        }
        id = find_command(LOWORD(wp));
      }
      Node* n = at(id);
      // BN_CLICKED is 0, so a keyboard command with an empty high word counts as a press too. The
      // kind test keeps out other controls' codes.
      if (n && (HIWORD(wp) == BN_CLICKED) && (n->kind == Kind::button || n->kind == Kind::check_box)) {
        if (IsWindowEnabled(n->hwnd) && n->handlers.click) n->handlers.click();
        return 0;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      const int id = find(header->hwndFrom);
      Node* n = at(id);
      if (!n || n->kind != Kind::tree) break;
      if (header->code == TVN_SELCHANGEDW) {
        if (n->handlers.selection_changed) n->handlers.selection_changed();
        return 0;
      }
      if (header->code == NM_CLICK) {
        TVHITTESTINFO hit{};
        // NM_CLICK carries no position, so the cursor's is used. Only a hit on the state icon, the
        // check box, counts as a toggle.
        GetCursorPos(&hit.pt);
        ScreenToClient(n->hwnd, &hit.pt);
        auto item = reinterpret_cast<HTREEITEM>(
            SendMessageW(n->hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (item && (hit.flags & TVHT_ONITEMSTATEICON)) {
          // Posted, not called: the tree changes the check box only after this notification
          // returns, and the handler must read the new state. The space key below is handled the
          // same way.
          PostMessageW(top(), kTreeCheckToggled, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(item));
        }
        return 0;
      }
      if (header->code == TVN_KEYDOWN) {
        const auto* key = reinterpret_cast<const NMTVKEYDOWN*>(lp);
        if (key->wVKey == VK_SPACE) {
          auto item = reinterpret_cast<HTREEITEM>(SendMessageW(n->hwnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
          if (item) {
            PostMessageW(top(), kTreeCheckToggled, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(item));
          }
        }
        return 0;
      }
      break;
    }
    // Read-only and disabled edit boxes also send WM_CTLCOLORSTATIC, which is how the branding
    // line gets its grey text here. The returned brush fills the background behind the transparent
    // text.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
      const int id = find(reinterpret_cast<HWND>(lp));
      HDC dc = reinterpret_cast<HDC>(wp);
      const Node* n = at(id);
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, background_colour(id));
      SetTextColor(dc, GetSysColor(n && (n->look & kBranding) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(background(id));
    }
    default:
      break;
  }
  (void)hwnd;
  handled = false;
  return 0;
}

// ---- Form ----

Form::Form() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Form::~Form() { destroy(); }

// Can be called repeatedly, and create() calls it before building anew. The records are cleared
// only after DestroyWindow, since the messages it sends can still look them up.
void Form::destroy() {
  if (HWND top = impl_->top(); top && IsWindow(top)) {
    // Picture objects must not keep painting a window that is going away.
    for (auto& n : impl_->nodes) {
      if (n->kind == Kind::picture && n->hwnd) {
        if (PictureObject* object = PictureObject::attached_to(n->hwnd)) object->detach();
      }
    }
    DestroyWindow(top);
  }
  impl_->nodes.clear();
  impl_->default_button = -1;
}

// Row 0 must be the window, and a parent must stand above its children, because the name lookup
// sees only the rows stored so far. The other windows wait for ensure().
bool Form::create(std::span<const ControlSpec> table) {
  register_classes();
  destroy();
  for (const ControlSpec& row : table) {
    auto n = std::make_unique<Node>();
    n->name = Text(row.name);
    n->kind = row.kind;
    n->parent = row.parent.empty() ? -1 : find(row.parent);
    if (!row.parent.empty() && n->parent < 0) return false;
    n->page = row.page;
    n->place = row.place;
    n->text = Text(row.text);
    n->look = row.look;
    n->own_visible = !(row.look & kHidden);
    const int id = static_cast<int>(impl_->nodes.size());
    n->command_id = kFirstCommandId + id;
    impl_->nodes.push_back(std::move(n));
  }
  return !impl_->nodes.empty() && impl_->nodes[0]->kind == Kind::window && impl_->create_window(0);
}

// Goes on after a failure, so one missing control does not keep later ones from being made. A
// timer has no window and does not count as failed.
bool Form::create_all() {
  bool all = true;
  for (std::size_t id = 0; id < impl_->nodes.size(); ++id) {
    const Node* n = impl_->ensure(static_cast<int>(id));
    if (!n->hwnd && n->kind != Kind::timer) all = false;
  }
  return all;
}

HWND Form::window() const { return impl_->top(); }

// Copies have an empty name, so an empty search must not match them. With duplicate names the
// earliest row wins.
int Form::find(std::string_view name) const {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < impl_->nodes.size(); ++i) {
    if (impl_->nodes[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

int Form::find(HWND hwnd) const { return impl_->find(hwnd); }

Control Form::operator[](std::string_view name) const { return control(find(name)); }

Form::Node* Form::node(int id) const { return impl_->ensure(id); }

Form::Node* Form::record(int id) const { return impl_->at(id); }

unsigned Form::dpi() const { return impl_->dpi; }

void Form::set_drag_anywhere(bool on) { impl_->drag_anywhere = on; }

bool Form::drag_anywhere() const { return impl_->drag_anywhere; }

// The original's page is taken over only together with its parent: copy(7) of a control on page 2
// lands on page 2, while copy(7, 12) keeps page -1. The top-level window cannot be copied and
// gives an empty reference.
Control Form::copy(int id, int new_parent, int page, bool with_children) {
  Node* n = impl_->at(id);
  if (!n || n->kind == Kind::window) return control(-1);
  // A copy is made at once, of the windows as they are.
  impl_->ensure_subtree(id);
  if (new_parent < 0) {
    new_parent = n->parent;
    if (page < 0) page = n->page;
  }
  // create_window() fails under a parent that has no window yet.
  impl_->ensure(new_parent);
  return control(impl_->clone(id, new_parent, page, with_children));
}

// Does nothing unless both windows exist. The record is changed first, so that place and
// visibility are then worked out against the new parent and page.
void Form::set_parent(int id, int parent, int page) {
  Node* n = impl_->ensure(id);
  Node* p = impl_->ensure(parent);
  if (!n || !p || !n->hwnd || !p->hwnd || n->kind == Kind::window) return;
  n->parent = parent;
  n->page = page;
  SetParent(n->hwnd, p->hwnd);
  impl_->apply_place(*n);
  impl_->apply_visibility(*n);
}

void Form::show(bool visible) {
  if (visible) create_all();
  if (HWND top = window()) ShowWindow(top, visible ? SW_SHOW : SW_HIDE);
}

// A hidden window is left alone, so a hidden run does not take the focus from other programs.
void Form::activate() {
  if (HWND top = window(); top && IsWindowVisible(top)) {
    SetForegroundWindow(top);
    SetActiveWindow(top);
  }
}

// True means the message has already been processed, so the loop must not translate or dispatch it
// again.
bool Form::is_dialog_message(MSG& message) {
  HWND top = window();
  return top && IsWindow(top) && IsDialogMessageW(top, &message);
}

}  // namespace qvx
