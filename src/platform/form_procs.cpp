// The form's window classes and their procedures: the window, frames and pictures are classes
// of the form's own; the system's controls are subclassed. Each procedure finds its form through
// the window's user data.
#include <commctrl.h>
#include <windowsx.h>

#include "platform/form.h"
#include "platform/form_parts.h"
#include "platform/picture.h"
#include "platform/text_convert.h"

namespace qvx {

using namespace form_detail;

namespace {

LRESULT CALLBACK form_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK frame_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK picture_proc(HWND, UINT, WPARAM, LPARAM);

}  // namespace

namespace form_detail {

void register_classes() {
  // Initialising a local static runs the lambda once, even when two threads arrive together; later
  // calls pass over it.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES |
                                             ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                             ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // One structure serves three registrations, so a field set for one class carries over to the
    // next. What must not be inherited, such as the icon, is reset in between.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);

    wc.lpfnWndProc = form_proc;
    // A system colour is given as its index plus one, so that index 0 is not taken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    // The program's icon (resource "DEFAULT_ICON") when the executable carries one.
    wc.hIcon = LoadIconW(instance, L"DEFAULT_ICON");
    RegisterClassExW(&wc);

    wc.hIcon = nullptr;
    wc.hbrBackground = nullptr;  // frames paint their own background
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);

    wc.lpfnWndProc = picture_proc;
    wc.lpszClassName = kPictureClass;
    RegisterClassExW(&wc);
    return true;
  }();
  (void)registered;
}

}  // namespace form_detail

namespace {

// Null until WM_NCCREATE has stored the pointer. A top-level window gets WM_GETMINMAXINFO even
// before that, so the procedures must cope with null.
Form::Impl* impl_of(HWND hwnd) {
  return reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Our window classes receive the Form through CreateWindowEx's parameter.
void store_impl(HWND hwnd, LPARAM create_lp) {
  // Only WM_NCCREATE and WM_CREATE bring this structure. The creation parameter must be the Form,
  // with its Impl already made, and the Impl must stay alive as long as the window can get
  // messages.
  const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(create_lp);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(FormAccess::impl(static_cast<Form*>(cs->lpCreateParams))));
}

void paint_group(HWND hwnd, HDC dc, Form::Impl* impl) {
  if (!impl) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int id = impl->find(hwnd);
  HGDIOBJ old = SelectObject(dc, impl->fonts.normal.get());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT box = rc;
  // The box starts half a text line down, so its top edge runs through the middle of the caption:
  // with a text height of 16 the edge lies at 8.
  box.top += tm.tmHeight / 2;
  DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);
  const std::wstring caption = widen(window_text(hwnd));
  if (!caption.empty()) {
    const int inset = impl->px(8);
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    // This patch wipes the edge behind the caption. Unscaled, a text 50 wide gives a patch from 8
    // to 62 with the text starting at 10, which leaves a gap of 2 on both sides.
    RECT text{rc.left + inset, rc.top, rc.left + inset + extent.cx + impl->px(4), rc.top + tm.tmHeight};
    FillRect(dc, &text, impl->background(id));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TextOutW(dc, text.left + impl->px(2), text.top, caption.c_str(), static_cast<int>(caption.size()));
  }
  // The font belongs to impl->fonts and must not stay selected in a device context that the caller
  // is about to release.
  SelectObject(dc, old);
}

// The first stop for the form's own window classes: mouse moves go to the control's handler, the
// rest to Impl::route(), which sets handled when its result is final. After a mouse move handled
// stays false, so form_proc and frame_proc still pass the message to the system.
LRESULT handle_common(Form::Impl* impl, HWND hwnd, UINT message, WPARAM wp, LPARAM lp, bool& handled) {
  handled = false;
  if (!impl) return 0;
  if (message == WM_MOUSEMOVE) {
    Form::Node* n = impl->at(impl->find(hwnd));
    if (n && n->handlers.mouse_move) n->handlers.mouse_move();
    return 0;
  }
  return impl->route(hwnd, message, wp, lp, handled);
}

LRESULT CALLBACK form_proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  // Stored before impl_of() reads it, so WM_NCCREATE itself already finds the form.
  if (message == WM_NCCREATE) store_impl(hwnd, lp);
  Form::Impl* impl = impl_of(hwnd);
  bool handled = false;
  LRESULT r = handle_common(impl, hwnd, message, wp, lp, handled);
  if (handled) return r;
  if (!impl) return DefWindowProcW(hwnd, message, wp, lp);
  Form::Node* root = impl->at(0);
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(hwnd, message, wp, lp);
      // Calling the client area a caption lets the system do the dragging. Borders and buttons
      // keep their own hit codes, so resizing and closing still work.
      return impl->drag_anywhere && hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_CLOSE:
      // With a handler set, the window stays open unless the handler closes it. Without one,
      // DefWindowProcW destroys the window.
      if (root && root->handlers.close_request) {
        root->handlers.close_request();
        return 0;
      }
      break;
    case WM_TIMER: {
      // wParam is the id that Control::set_timer() gave to SetTimer, the command_id of the timer's
      // node.
      Form::Node* n = impl->at(impl->find_command(static_cast<int>(wp)));
      if (n && n->kind == Kind::timer && n->handlers.timer) n->handlers.timer();
      return 0;
    }
    case kTreeCheckToggled:
      impl->tree_check_toggled(static_cast<int>(wp), reinterpret_cast<HTREEITEM>(lp));
      return 0;
    case WM_ACTIVATE:
      // A window that is not a dialog box forgets its focused control when it loses activation;
      // keep it, so Enter and the Tab key go on where the user left them.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) impl->saved_focus = focus;
      } else if (impl->saved_focus && IsWindow(impl->saved_focus) && IsWindowVisible(impl->saved_focus) &&
                 IsWindowEnabled(impl->saved_focus)) {
        SetFocus(impl->saved_focus);
        // Returns here because DefWindowProcW would give the focus to the window itself and undo
        // the line above.
        return 0;
      }
      break;
    case DM_GETDEFID:
      // The dialog manager asks this to learn which button Enter presses. The flag in the high
      // word marks the id as valid; 0 means there is no default button.
      if (Form::Node* n = impl->at(impl->default_button)) {
        return MAKELRESULT(n->command_id, DC_HASDEFID);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      // When both flags are set, only order, activation or visibility changed, and the handler is
      // not told.
      if (root && root->hwnd == hwnd && root->handlers.position_changed &&
          (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE))) {
        // Gives 2 for minimised, 3 for maximised and 0 for any other state.
        root->handlers.position_changed(IsIconic(hwnd) ? 2 : IsZoomed(hwnd) ? 3 : 0);
      }
      // Goes on to DefWindowProcW, which makes WM_SIZE and WM_MOVE out of this message.
      break;
    }
    case WM_DPICHANGED: {
      // rescale() renews the fonts and the children but skips the window itself, which then takes
      // the rectangle suggested by the system.
      impl->rescale(HIWORD(wp));
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

LRESULT CALLBACK frame_proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) store_impl(hwnd, lp);
  Form::Impl* impl = impl_of(hwnd);
  bool handled = false;
  LRESULT r = handle_common(impl, hwnd, message, wp, lp, handled);
  if (handled) return r;
  const int id = impl ? impl->find(hwnd) : -1;
  Form::Node* n = impl ? impl->at(id) : nullptr;
  switch (message) {
    case WM_LBUTTONDOWN:
      if (impl && impl->begin_drag()) return 0;
      break;
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      RECT rc;
      GetClientRect(hwnd, &rc);
      // The class has no background brush, so the erasing is done here and the 1 below reports it.
      // Both messages carry the device context in wParam.
      FillRect(dc, &rc, impl ? impl->background(id) : GetSysColorBrush(COLOR_BTNFACE));
      // Printing is not followed by WM_PAINT, so the group's edge and caption are drawn at once.
      if (message == WM_PRINTCLIENT && n && n->kind == Kind::group) paint_group(hwnd, dc, impl);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (n && n->kind == Kind::group) paint_group(hwnd, dc, impl);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(hwnd, message, wp, lp);
      // DefWindowProcW stores the new text but knows nothing of the caption that paint_group()
      // draws in the client area, so a repaint is asked for.
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

void paint_picture(HWND hwnd, HDC dc, Form::Impl* impl) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  // An attached PictureObject takes over the whole client area, and the node's own picture is then
  // not drawn.
  if (PictureObject* object = PictureObject::attached_to(hwnd)) {
    object->paint(dc, rc);
    return;
  }
  const int id = impl ? impl->find(hwnd) : -1;
  Form::Node* n = impl ? impl->at(id) : nullptr;
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return;
  // Drawn off screen and copied in one piece: no flicker while the window repaints.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // A new bitmap has undefined contents, so it is filled first; a box without a picture then shows
  // just this background.
  FillRect(memory, &rc, impl ? impl->background(id) : GetSysColorBrush(COLOR_BTNFACE));
  if (n && n->picture) n->picture->draw(memory, rc, DrawMode::stretch);
  BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

// Unlike the other two procedures, this one hands only mouse moves to handle_common() and returns
// its result directly, so the other messages do not pass through Impl::route() here.
LRESULT CALLBACK picture_proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) store_impl(hwnd, lp);
  Form::Impl* impl = impl_of(hwnd);
  switch (message) {
    case WM_MOUSEMOVE: {
      bool handled = false;
      return handle_common(impl, hwnd, message, wp, lp, handled);
    }
    case WM_LBUTTONDOWN:
      if (impl && impl->begin_drag()) return 0;
      break;
    case WM_ERASEBKGND:
      // Reports the erasing as done; paint_picture() covers the whole area, and a separate erase
      // would show as flicker.
      return 1;
    case WM_PRINTCLIENT:
      paint_picture(hwnd, reinterpret_cast<HDC>(wp), impl);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint_picture(hwnd, dc, impl);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      // The picture is stretched to the client area, so a new size changes all of it and not just
      // the strip laid bare.
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

}  // namespace

namespace form_detail {

LRESULT CALLBACK control_subclass(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                                  DWORD_PTR data) {
  // The Impl comes as the subclass's reference data and is used without a null check, so it must
  // be given when the subclass is set and outlive the control's window.
  auto* impl = reinterpret_cast<Form::Impl*>(data);
  switch (message) {
    case WM_MOUSEMOVE: {
      Form::Node* n = impl->at(impl->find(hwnd));
      if (n && n->handlers.mouse_move) n->handlers.mouse_move();
      // The handler only listens: the move still reaches the control, which needs it for its own
      // hover and selection work.
      break;
    }
    case kLabelFeedbackMessage: {
      Form::Node* n = impl->at(impl->find(hwnd));
      if (n && n->kind == Kind::label) {
        // Both parameters reach the handler at pointer size, and its answer becomes the result of
        // the message. A label without a handler answers 0.
        return n->handlers.feedback ? static_cast<LRESULT>(n->handlers.feedback(
                                          static_cast<std::intptr_t>(wp), static_cast<std::intptr_t>(lp)))
                                    : 0;
      }
      break;
    }
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT: {
      Form::Node* n = impl->at(impl->find(hwnd));
      if (n && n->kind == Kind::label && (n->look & kEtched)) {
        // A separator: the parent's background with an etched line along the top.
        if (message == WM_ERASEBKGND) return 1;
        PAINTSTRUCT ps{};
        // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
        // Printing brings its own device context in wParam and must not use BeginPaint.
        HDC dc = message == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, impl->background(n->parent));
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
        if (message == WM_PAINT) EndPaint(hwnd, &ps);
        return 0;
      }
      // A headerless tab control draws nothing of itself: its pages cover it.
      if (n && n->kind == Kind::tab && n->headerless) {
        if (message == WM_PAINT) {
          PAINTSTRUCT ps;
          BeginPaint(hwnd, &ps);
          FillRect(ps.hdc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
          EndPaint(hwnd, &ps);
          return 0;
        }
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Reached for erasing and printing, which both pass the device context in wParam.
        FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      Form::Node* n = impl->at(impl->find(hwnd));
      if (message == WM_LBUTTONDBLCLK && n && n->kind == Kind::tree) {
        // The tree flips a check box again on the double-click's second press, and reports it as
        // no click at all: the box ended as before and its group never heard of it. The first
        // press already toggled it, so a double-click is that one toggle.
        TVHITTESTINFO hit{};
        // These macros keep the sign, as coordinates can be negative on a control that holds the
        // mouse capture.
        hit.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) &&
            (hit.flags & TVHT_ONITEMSTATEICON)) {
          return 0;
        }
      }
      // Labels that take mouse events, and the page background, move the window when asked to.
      if (message == WM_LBUTTONDOWN && n && (n->kind == Kind::label || (n->kind == Kind::tab && n->headerless)) &&
          impl->begin_drag()) {
        return 0;
      }
      // Without this, a press on the strip where the hidden headers lie would switch the page.
      if (n && n->kind == Kind::tab && n->headerless) return 0;
      break;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Children placed straight into a tab control report to it; handle them like the others.
      Form::Node* n = impl->at(impl->find(hwnd));
      if (n && n->kind == Kind::tab) {
        bool handled = false;
        LRESULT r = impl->route(hwnd, message, wp, lp, handled);
        // Only a final answer ends here; otherwise the tab control handles the message itself.
        if (handled) return r;
      }
      break;
    }
    case WM_NCDESTROY:
      // The subclass must come off before the window is gone, under the same id, 1, with which it
      // was set. The message still goes on below so that the control can free its own data.
      RemoveWindowSubclass(hwnd, control_subclass, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wp, lp);
}

}  // namespace form_detail

}  // namespace qvx
