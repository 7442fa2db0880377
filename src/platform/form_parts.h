// The inner parts of a form, shared by its two halves: form.cpp (the windows, their
// procedures and the Form) and form_control.cpp (what a Control reads and sets).
#pragma once

#include <commctrl.h>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/dpi.h"
#include "platform/form.h"
#include "platform/picture.h"

namespace qvx {

namespace form_detail {

// The classic frame that the window rows' sizes include.
inline constexpr int kClassicFrameWidth = 2 * 3;
inline constexpr int kClassicFrameHeight = 2 * 3 + 19;

inline constexpr wchar_t kFormClass[] = L"QvxForm";
inline constexpr wchar_t kFrameClass[] = L"QvxFrame";
inline constexpr wchar_t kPictureClass[] = L"QvxPicture";

// Posted to the window when the user has toggled a tree item's check box: the tree changes the
// state only after its click notification returns, so the new state is read afterwards.
inline constexpr UINT kTreeCheckToggled = WM_APP + 0x3E9;

inline constexpr int kFirstCommandId = 1000;

// Registers the form's window classes (once per process) and the common controls it uses.
void register_classes();

// The subclass procedure of the system's controls (edit, button, list ...) of a form.
LRESULT CALLBACK control_subclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

// The text with every lone "\n" made "\r\n", as edit controls show line breaks.
std::wstring with_crlf(std::wstring_view text);

// A window's text in GBK (empty for no window).
Text window_text(HWND hwnd);

}  // namespace form_detail

struct Form::Node {
  Text name;  // empty for copies made at run time
  Kind kind = Kind::frame;
  int parent = -1;
  int page = -1;
  Place place;
  std::uint32_t look = 0;
  HWND hwnd = nullptr;
  int command_id = 0;
  bool own_visible = true;
  Handlers handlers;
  // trees
  std::vector<HTREEITEM> items;
  std::vector<int> item_parents;
  // tab controls
  int pages = 0;
  int current = 0;
  bool headerless = false;
  // picture boxes
  std::shared_ptr<Image> picture;
  // timers
  unsigned period = 0;
  Text text;  // the text of window-less controls (timers, controls not made yet)
  // lists not made yet: the lines added meanwhile, and the one selected (-1: none)
  std::vector<Text> pending_lines;
  int pending_selected = -1;
};

struct Form::Impl {
  Form* self = nullptr;
  std::vector<std::unique_ptr<Node>> nodes;
  UiFonts fonts;
  unsigned dpi = kDesignDpi;
  int default_button = -1;
  HWND saved_focus = nullptr;  // the control that had the focus when the window was deactivated
  bool drag_anywhere = false;

  // A press on the background: the window moves as if its caption had been pressed.
  bool begin_drag() const {
    if (!drag_anywhere || !top()) return false;
    ReleaseCapture();
    SendMessageW(top(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return true;
  }

  Node* at(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < nodes.size() ? nodes[id].get() : nullptr;
  }
  HWND top() const { return nodes.empty() ? nullptr : nodes[0]->hwnd; }
  int px(int design) const { return scale_to_dpi(design, dpi); }

  int find(HWND hwnd) const {
    if (!hwnd) return -1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i]->hwnd == hwnd) return static_cast<int>(i);
    }
    return -1;
  }
  int find_command(int command_id) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i]->command_id == command_id) return static_cast<int>(i);
    }
    return -1;
  }

  HFONT font_for(const Node& n) const {
    if (n.look & kTitle) return static_cast<HFONT>(fonts.title.get());
    if (n.look & kBold) return static_cast<HFONT>(fonts.bold.get());
    return static_cast<HFONT>(fonts.normal.get());
  }

  // The brush behind a control: its own white look, else that of the nearest container.
  HBRUSH background(int id) const {
    for (const Node* n = at(id); n; n = at(n->parent)) {
      if (n->look & kWhite) return GetSysColorBrush(COLOR_WINDOW);
      if (n->kind == Kind::frame || n->kind == Kind::group || n->kind == Kind::window ||
          n->kind == Kind::tab) {
        return GetSysColorBrush(COLOR_BTNFACE);
      }
    }
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  COLORREF background_colour(int id) const {
    for (const Node* n = at(id); n; n = at(n->parent)) {
      if (n->look & kWhite) return GetSysColor(COLOR_WINDOW);
      if (n->kind != Kind::label && n->kind != Kind::edit && n->kind != Kind::check_box) break;
    }
    return GetSysColor(COLOR_BTNFACE);
  }

  bool on_screen(const Node& n) const {
    if (!n.own_visible) return false;
    const Node* p = at(n.parent);
    if (p && p->kind == Kind::tab && n.page >= 0) return p->current == n.page;
    return true;
  }
  void apply_visibility(const Node& n) const {
    if (!n.hwnd || n.kind == Kind::window) return;
    ShowWindow(n.hwnd, on_screen(n) ? SW_SHOWNA : SW_HIDE);
  }

  void apply_place(const Node& n) const {
    if (!n.hwnd) return;
    if (n.kind == Kind::window) {
      RECT client{0, 0, px(n.place.width - form_detail::kClassicFrameWidth),
                  px(n.place.height - form_detail::kClassicFrameHeight)};
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(n.hwnd, GWL_STYLE));
      const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(n.hwnd, GWL_EXSTYLE));
      RECT outer = window_rect_for_client(client, style, ex, dpi);
      SetWindowPos(n.hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    SetWindowPos(n.hwnd, nullptr, px(n.place.left), px(n.place.top), px(n.place.width),
                 px(n.place.height), SWP_NOZORDER | SWP_NOACTIVATE);
    if (n.kind == Kind::list) {
      RECT rc;
      GetClientRect(n.hwnd, &rc);
      SendMessageW(n.hwnd, LVM_SETCOLUMNWIDTH, 0, rc.right - rc.left);
    }
  }

  void apply_font(const Node& n) const {
    if (n.hwnd && n.kind != Kind::window) {
      SendMessageW(n.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_for(n)), TRUE);
    }
    if (n.hwnd && n.kind == Kind::edit && !(n.look & kBranding)) {
      // Text that does not touch the box's border, at every DPI.
      SendMessageW(n.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(px(3), px(3)));
    }
  }

  void rescale(unsigned new_dpi) {
    dpi = new_dpi;
    fonts = make_ui_fonts(dpi);
    for (auto& n : nodes) {
      if (n->kind == Kind::window || n->kind == Kind::timer) continue;
      apply_font(*n);
      apply_place(*n);
    }
  }

  bool create_window(int id);
  // Makes the control's window, and its parents' first, unless it has one; gives the record
  // (nullptr for no control). The window may still be missing when the system refused it.
  Node* ensure(int id);
  void ensure_subtree(int id);
  int clone(int source, int parent, int page, bool with_children);
  LRESULT route(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, bool& handled);
  void tree_check_toggled(int id, HTREEITEM item);
};

struct FormAccess {
  static Form::Impl* impl(Form* f) { return f->impl_.get(); }
};

}  // namespace qvx
