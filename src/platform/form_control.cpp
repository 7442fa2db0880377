/*
 * Reads and changes one control of a form through a light handle, a form pointer plus an id; the
 * control's Node is looked up again on every call, so a handle whose control is missing reads
 * defaults and changes nothing. State lives partly in the Node and partly in the system window.
 * Text, list lines and the selected line wait in the Node while there is no window, and go by
 * window message once there is one. Place and visibility are written to the Node first and then
 * pushed to the window by Form::Impl, which adds the scaling and the tab page rules.
 */
#include "platform/form.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/form_parts.h"
#include "platform/text_convert.h"

namespace qvx {

using form_detail::window_text;
using form_detail::with_crlf;

// ---- Control ----

bool Control::exists() const { return form_ && form_->record(id_); }

HWND Control::hwnd() const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  return n ? n->hwnd : nullptr;
}

// A missing control reads as Kind::frame, so a caller that must tell it from a real frame asks
// exists() first.
Kind Control::kind() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  return n ? n->kind : Kind::frame;
}

Text Control::name() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  return n ? n->name : Text();
}

// Converts the window's text to bytes and back and compares: a character that the byte encoding
// cannot hold comes back different. A control without a window, or with empty text, counts as
// true.
bool Control::text_is_gbk() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n || !n->hwnd) return true;
  const int length = GetWindowTextLengthW(n->hwnd);
  if (length <= 0) return true;
  // One place more than the length, for the null that GetWindowTextW writes. The resize then cuts
  // to the count really copied, as the length asked for beforehand may be larger than the text.
  std::wstring w(static_cast<std::size_t>(length) + 1, L'\0');
  w.resize(static_cast<std::size_t>(std::max(GetWindowTextW(n->hwnd, w.data(), length + 1), 0)));
  return widen(narrow(w)) == w;
}

Text Control::text() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return {};
  if (!n->hwnd) return n->text;
  return window_text(n->hwnd);
}

void Control::set_text(std::string_view text) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return;
  // With no window the text rests in the record, where text() finds it; with a window it goes
  // there alone and n->text stays as it was.
  if (!n->hwnd) {
    n->text = Text(text);
    return;
  }
  std::wstring w = widen(text);
  if (n->kind == Kind::edit && (n->look & kMultiline)) w = with_crlf(w);
  SetWindowTextW(n->hwnd, w.c_str());
  if (n->kind == Kind::label) InvalidateRect(n->hwnd, nullptr, TRUE);
}

bool Control::visible() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return false;
  // The window reports what the system shows, the other kinds only their own flag: a control on a
  // tab page that is not current still reads as visible.
  if (n->kind == Kind::window) return n->hwnd && IsWindowVisible(n->hwnd);
  return n->own_visible;
}

void Control::set_visible(bool visible) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return;
  // apply_visibility() skips this kind, so the window is shown or hidden directly and own_visible
  // is not touched.
  if (n->kind == Kind::window) {
    if (n->hwnd) ShowWindow(n->hwnd, visible ? SW_SHOW : SW_HIDE);
    return;
  }
  n->own_visible = visible;
  // The flag alone does not decide. With page 0 current, showing a control of page 2 stores true
  // but leaves its window hidden until set_tab_current(2).
  FormAccess::impl(form_)->apply_visibility(*n);
}

bool Control::enabled() const {
  HWND h = hwnd();
  return h && IsWindowEnabled(h);
}

void Control::set_enabled(bool enabled) const {
  if (HWND h = hwnd()) EnableWindow(h, enabled ? TRUE : FALSE);
}

Place Control::place() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  return n ? n->place : Place{};
}

void Control::set_place(Place place) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return;
  // Kept in design units; apply_place() scales to pixels. A later rescale() starts from these
  // numbers again, so rounding does not add up over several DPI changes.
  n->place = place;
  FormAccess::impl(form_)->apply_place(*n);
}

void Control::set_top(int top) const {
  Place p = place();
  p.top = top;
  set_place(p);
}

bool Control::checked() const {
  HWND h = hwnd();
  return h && kind() == Kind::check_box && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Control::set_checked(bool checked) const {
  if (HWND h = hwnd(); h && kind() == Kind::check_box) {
    SendMessageW(h, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void Control::set_white(bool white) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return;
  // Changes the kWhite bit and no other. Impl::background() climbs from a control to its parents,
  // so a white frame also whitens the labels in it, but not a nested frame, which stops the climb
  // with its own colour.
  n->look = white ? (n->look | kWhite) : (n->look & ~static_cast<std::uint32_t>(kWhite));
  if (n->hwnd) InvalidateRect(n->hwnd, nullptr, TRUE);
}

void Control::set_default(bool is_default) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || n->kind != Kind::button || !n->hwnd) return;
  Form::Impl* impl = FormAccess::impl(form_);
  if (is_default) {
    // A form has one default button at most, so the earlier one gets its plain style back first.
    // at() gives nullptr for -1, the value that stands for no default button.
    if (Form::Node* old = impl->at(impl->default_button); old && old != n && old->hwnd) {
      SendMessageW(old->hwnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    impl->default_button = id_;
    SendMessageW(n->hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else {
    // Clearing a button that does not hold the role must not take it from the one that does.
    if (impl->default_button == id_) impl->default_button = -1;
    SendMessageW(n->hwnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

// Gives the handlers themselves, to be assigned in place; nodes sit behind unique_ptr, so a
// growing node list does not move them. A missing control gets a shared dummy that is emptied at
// each such call, so what was stored through it does not show up in the next one.
Handlers& Control::on() const {
  static Handlers nobody;
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) {
    nobody = Handlers{};
    return nobody;
  }
  return n->handlers;
}

void Control::on_mouse_move(std::function<void()> handler) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n) return;
  n->handlers.mouse_move = std::move(handler);
  if (n->kind == Kind::label && n->hwnd) {
    // A static control lets the mouse through to its parent unless it asks for notifications.
    SetWindowLongPtrW(n->hwnd, GWL_STYLE, GetWindowLongPtrW(n->hwnd, GWL_STYLE) | SS_NOTIFY);
  }
}

void Control::set_picture(std::string_view image_bytes) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n || n->kind != Kind::picture) return;
  n->picture = Image::decode(image_bytes);
  // No erase is needed: picture_proc answers WM_ERASEBKGND itself and paint_picture() redraws the
  // whole client area.
  if (n->hwnd) InvalidateRect(n->hwnd, nullptr, FALSE);
}

bool Control::has_picture() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  return n && n->picture != nullptr;
}

void Control::set_timer(unsigned period) const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  if (!n || n->kind != Kind::timer) return;
  // Timers have no window of their own. They run on the form's window under their command_id, and
  // form_proc finds the node again by that number, so it must be unique in the form:
  // find_command() takes the first match.
  HWND top = form_->window();
  n->period = period;
  if (period == 0) {
    KillTimer(top, static_cast<UINT_PTR>(n->command_id));
  } else {
    // Setting a timer whose id is already running replaces it, so the new period counts from now.
    SetTimer(top, static_cast<UINT_PTR>(n->command_id), period, nullptr);
  }
}

unsigned Control::timer_period() const {
  auto* n = form_ ? form_->record(id_) : nullptr;
  return n ? n->period : 0;
}

void Control::set_progress(int percent) const {
  if (HWND h = hwnd(); h && kind() == Kind::progress) SendMessageW(h, PBM_SETPOS, percent, 0);
}

int Control::progress() const {
  HWND h = hwnd();
  return h && kind() == Kind::progress ? static_cast<int>(SendMessageW(h, PBM_GETPOS, 0, 0)) : 0;
}

namespace {

void select_list_item(HWND list, int index) {
  LVITEMW state{};
  // The mask limits the change to these two bits. Focus moves along with the selection so that the
  // arrow keys go on from this line.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_ENSUREVISIBLE, index, FALSE);
}

}  // namespace

// A status line is added per installed file: the insert's answer is the new line's index, so no
// item count is asked for. A list without its window yet keeps the lines in its record; they go
// in, in one batch, when the window is made.
void Control::list_add(std::string_view text) const {
  const int index = list_append(text);
  if (index < 0) return;
  // form_ and the record need no second check: list_append() gives an index of 0 or more only
  // after it has found both.
  if (Form::Node* n = form_->record(id_); !n->hwnd) {
    n->pending_selected = index;
  } else {
    select_list_item(n->hwnd, index);
  }
}

int Control::list_append(std::string_view text) const {
  Form::Node* n = form_ ? form_->record(id_) : nullptr;
  if (!n || n->kind != Kind::list) return -1;
  if (!n->hwnd) {
    n->pending_lines.emplace_back(text);
    // The index counts the pending lines: the third one added gives 2.
    return static_cast<int>(n->pending_lines.size()) - 1;
  }
  std::wstring w = widen(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = INT_MAX;  // the end
  item.pszText = w.data();
  return static_cast<int>(SendMessageW(n->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int Control::list_append_all(std::span<const Text> lines) const {
  Form::Node* n = form_ ? form_->record(id_) : nullptr;
  if (!n || n->kind != Kind::list) return -1;
  if (!n->hwnd) {
    n->pending_lines.insert(n->pending_lines.end(), lines.begin(), lines.end());
    // With 5 lines pending, adding 3 gives 7, the index of the last. An empty span gives -1, the
    // same as on the path with a window.
    return lines.empty() ? -1 : static_cast<int>(n->pending_lines.size()) - 1;
  }
  HWND h = n->hwnd;
  // Turning redraw back on makes a window visible: a list hidden (behind the installing
  // picture) is left as it is, it paints nothing anyway.
  const bool shown = (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
  // Redraw stays off during the loop, so the list does not paint for each line. A return added
  // between here and the matching TRUE would leave the list frozen.
  if (shown) SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  int last = -1;
  for (const Text& line : lines) last = list_append(line);
  if (shown) {
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    // Turning redraw on does not paint what changed meanwhile; this asks for it.
    InvalidateRect(h, nullptr, FALSE);
  }
  return last;
}

void Control::list_select(int index) const {
  Form::Node* n = form_ ? form_->record(id_) : nullptr;
  // list_count() counts the pending lines while there is no window, so the range fits wherever the
  // lines are now.
  if (!n || n->kind != Kind::list || index < 0 || index >= list_count()) return;
  if (!n->hwnd) {
    n->pending_selected = index;
  } else {
    select_list_item(n->hwnd, index);
  }
}

int Control::list_selected() const {
  Form::Node* n = form_ ? form_->record(id_) : nullptr;
  if (!n || n->kind != Kind::list) return -1;
  if (!n->hwnd) return n->pending_selected;
  return static_cast<int>(SendMessageW(n->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int Control::list_count() const {
  Form::Node* n = form_ ? form_->record(id_) : nullptr;
  if (!n || n->kind != Kind::list) return 0;
  if (!n->hwnd) return static_cast<int>(n->pending_lines.size());
  return static_cast<int>(SendMessageW(n->hwnd, LVM_GETITEMCOUNT, 0, 0));
}

Text Control::list_item(int index) const {
  HWND h = hwnd();
  if (!h || kind() != Kind::list) return {};
  // Longer text is cut: 1024 places hold 1023 characters and the null.
  std::wstring buffer(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  const int n = static_cast<int>(SendMessageW(h, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item)));
  buffer.resize(static_cast<std::size_t>(std::max(n, 0)));
  return narrow(buffer);
}

// The index given back is the order of adding, not the position on screen: roots A and B get 0 and
// 1, and a child then added to A gets 2 though it shows between them. A parent index out of range
// makes a root item.
int Control::tree_add(std::string_view text, int parent_index) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || n->kind != Kind::tree || !n->hwnd) return -1;
  std::wstring w = widen(text);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent_index >= 0 && static_cast<std::size_t>(parent_index) < n->items.size()
                       ? n->items[parent_index]
                       : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = w.data();
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(n->hwnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return -1;
  n->items.push_back(item);
  // items and item_parents must grow together. The parent stored is the one really used, so an
  // index out of range is recorded as -1. Both wait until the insert has succeeded, which keeps
  // the indexes without gaps.
  n->item_parents.push_back(insert.hParent == TVI_ROOT ? -1 : parent_index);
  return static_cast<int>(n->items.size()) - 1;
}

int Control::tree_count() const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  return n ? static_cast<int>(n->items.size()) : 0;
}

Text Control::tree_text(int index) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  // The range check also turns away controls without tree items, since no index is valid for them.
  if (!n || index < 0 || index >= tree_count()) return {};
  wchar_t buffer[512] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = n->items[index];
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(n->hwnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return narrow(buffer);
}

int Control::tree_parent(int index) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || index < 0 || index >= tree_count()) return -1;
  return n->item_parents[index];
}

int Control::tree_check(int index) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || index < 0 || index >= tree_count()) return 0;
  const auto state = static_cast<UINT>(
      SendMessageW(n->hwnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(n->items[index]), TVIS_STATEIMAGEMASK));
  // The state image number starts at bit 12; 1 is the empty box and 2 the ticked one. So 0x2000
  // gives 1, while 0x1000 and an item without a box give 0.
  return (state >> 12) == 2 ? 1 : 0;
}

void Control::set_tree_check(int index, int state) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || index < 0 || index >= tree_count()) return;
  TVITEMW item{};
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.hItem = n->items[index];
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(state ? 2 : 1);
  SendMessageW(n->hwnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int Control::tree_selected() const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || !n->hwnd) return -1;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(n->hwnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
  // With nothing selected the handle is null, which tree_add() never stores, so the search ends at
  // -1.
  auto it = std::find(n->items.begin(), n->items.end(), item);
  return it == n->items.end() ? -1 : static_cast<int>(it - n->items.begin());
}

void Control::tree_select(int index) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || index < 0 || index >= tree_count()) return;
  SendMessageW(n->hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(n->items[index]));
}

void Control::tree_expand(int index) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || index < 0 || index >= tree_count()) return;
  SendMessageW(n->hwnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->items[index]));
}

int Control::tab_current() const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  return n && n->kind == Kind::tab ? n->current : -1;
}

void Control::set_tab_current(int page) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || n->kind != Kind::tab || page < 0 || page >= n->pages) return;
  // Compared before current is overwritten. Choosing the page already shown sets the visibility
  // again but does not call the handler.
  const bool changed = page != n->current;
  // Must come before the loop: on_screen() compares each child's page with this value.
  n->current = page;
  SendMessageW(n->hwnd, TCM_SETCURSEL, page, 0);
  Form::Impl* impl = FormAccess::impl(form_);
  // Show the new page before hiding the old one: no moment without a page.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& child : impl->nodes) {
      if (child->parent != id_ || child->page < 0) continue;
      // Pass 0 takes the children of the new page, pass 1 those of the other pages. From page 0 to
      // page 2, the children of 2 appear first and then those of 0 and 1 are hidden.
      if ((pass == 0) == (child->page == page)) impl->apply_visibility(*child);
    }
  }
  // TCM_SETCURSEL sends no change notification, so the handler is called by hand, last, when the
  // new page already stands.
  if (changed && n->handlers.page_changed) n->handlers.page_changed(page);
}

int Control::tab_count() const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  return n && n->kind == Kind::tab ? n->pages : 0;
}

int Control::tab_insert(int position) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || n->kind != Kind::tab || position < 0 || position > n->pages) return -1;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  wchar_t empty[1] = {L'\0'};
  item.pszText = empty;
  if (SendMessageW(n->hwnd, TCM_INSERTITEMW, position, reinterpret_cast<LPARAM>(&item)) < 0) return -1;
  for (auto& child : FormAccess::impl(form_)->nodes) {
    // Children move up with their page: with pages 0 to 2, inserting at 1 turns 1 into 2 and 2
    // into 3, and leaves the new page 1 empty.
    if (child->parent == id_ && child->page >= position) ++child->page;
  }
  ++n->pages;
  // The page on view stays on view: with 1 current, inserting at 1 makes it 2. The pages test
  // keeps current at 0 when the first page enters an empty control.
  if (n->current >= position && n->pages > 1) ++n->current;
  SendMessageW(n->hwnd, TCM_SETCURSEL, n->current, 0);
  return position;
}

void Control::set_headerless(int width, int height) const {
  auto* n = form_ ? form_->node(id_) : nullptr;
  if (!n || n->kind != Kind::tab) return;
  // control_subclass reads this flag: the tab control then paints plain background and keeps
  // button presses from its hidden headers.
  n->headerless = true;
  set_place(Place{n->place.left, n->place.top, width, height});
  InvalidateRect(n->hwnd, nullptr, TRUE);
}

}  // namespace qvx
