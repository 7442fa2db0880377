// The form layer: windows built from layout tables. A table row names a control, its kind, its
// parent, its place (96-DPI pixels relative to the parent), its initial text and its look; the
// form creates the controls, finds them by their Chinese names, reads and writes their texts in
// GBK (W functions underneath), copies controls at run time, and routes their events to
// handlers. Positions are scaled by the DPI of the window and follow it when the window moves to
// a screen of another DPI.
//
// The label feedback event: sending kLabelFeedbackMessage to a label's window, with a command
// code in wParam and a parameter in lParam, runs the label's feedback handler on the window's
// thread and returns its result (0 when the label has no handler). SendMessage is synchronous,
// so a package DLL can call it from its own code and read the answer at once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "platform/ui_font.h"

namespace qvx {

inline constexpr UINT kLabelFeedbackMessage = WM_APP + 0x3E8;

enum class Kind : std::uint8_t {
  window,     // the top-level window (first row of a table)
  frame,      // a container for other controls
  group,      // a container drawn as a group box with a caption
  label,      // static text
  edit,       // edit box
  button,     // push button
  check_box,  // check box
  tab,        // page container; its children name the page they belong to
  tree,       // tree view with check boxes
  list,       // one-column list view
  progress,   // progress bar, 0 to 100
  picture,    // picture box
  timer,      // a timer of the window; no window of its own
};

// Looks a row can ask for; combine with |.
enum Look : std::uint32_t {
  kPlain = 0,
  kWhite = 1u << 0,      // white background (frames; the read-only licence box)
  kBold = 1u << 1,       // bold text
  kTitle = 1u << 2,      // large bold title
  kMultiline = 1u << 3,  // edit: several lines with a vertical scroll bar
  kReadOnly = 1u << 4,   // edit: the user cannot change the text
  kBranding = 1u << 5,   // edit: the grey company line at the foot of a page (no border, inert)
  kEtched = 1u << 6,     // label: drawn as an etched separator line; its text is kept, not drawn
  kHidden = 1u << 7,     // not visible at first
  kBorder = 1u << 8,     // a sunken border (edit boxes, lists, trees)
};

struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Place&) const = default;
};

// One row of a layout table. The window row's size is its outer size as a classic frame draws
// it (3-pixel borders, a 19-pixel caption): the form gives the window the client area that
// leaves, whatever frame the system draws, so the layout keeps its margins. A tab row's text
// lists its page titles, one per line (the number of lines is the number of pages).
struct ControlSpec {
  std::string_view name;
  Kind kind;
  std::string_view parent;  // empty for the window row
  int page;                 // page of the parent tab control; -1 when the parent is no tab
  Place place;
  std::string_view text;
  std::uint32_t look;
};

// Event handlers of one control. Handlers run on the window's thread, inside its message
// processing.
struct Handlers {
  std::function<void()> click;                          // button or check box pressed
  std::function<void(int item, int state)> check_changed;  // tree: the user toggled a check box
  std::function<void()> selection_changed;              // tree: another item is selected
  std::function<void()> mouse_move;                     // the mouse moved over the control itself
  std::function<void()> close_request;                  // window: close box, system menu, Alt+F4
  std::function<void()> timer;                          // timer: the period elapsed
  std::function<void(int page)> page_changed;           // tab: the current page changed
  std::function<void(int state)> position_changed;  // window: moved or sized; 2 minimised, 3 maximised, else 0
  std::function<std::intptr_t(std::intptr_t code, std::intptr_t parameter)> feedback;  // label
};

class Form;

// A light reference to one control of a form. A reference to a control that does not exist
// reads as empty, hidden and disabled, and ignores writes.
class Control {
 public:
  Control(Form* form, int id) : form_(form), id_(id) {}
  bool exists() const;
  int id() const { return id_; }
  HWND hwnd() const;
  Kind kind() const;
  Text name() const;

  Text text() const;
  // False when the text holds a character that has no GBK form (text() shows it as '?').
  bool text_is_gbk() const;
  void set_text(std::string_view text) const;
  // The control's own visibility. A control on a page of a tab control is on the screen only
  // while its page is the current one as well.
  bool visible() const;
  void set_visible(bool visible) const;
  bool enabled() const;
  void set_enabled(bool enabled) const;
  Place place() const;  // 96-DPI pixels
  void set_place(Place place) const;
  void set_top(int top) const;

  bool checked() const;  // check box
  void set_checked(bool checked) const;

  // Containers and labels: a white background (kWhite) or the dialog colour.
  void set_white(bool white) const;

  // Buttons: whether Enter presses this button (one default button per window).
  void set_default(bool is_default) const;

  Handlers& on() const;
  // The mouse-move handler; labels let mouse events reach them only when they have one.
  void on_mouse_move(std::function<void()> handler) const;

  // Picture boxes: the ordinary picture, drawn stretched to the box (empty bytes clear it).
  void set_picture(std::string_view image_bytes) const;
  bool has_picture() const;

  // Timers: the period in milliseconds; 0 stops the timer.
  void set_timer(unsigned period) const;
  unsigned timer_period() const;

  // Progress bars: 0 to 100.
  void set_progress(int percent) const;
  int progress() const;

  // Lists: appends a line as the new last item, selects it and scrolls it into view.
  void list_add(std::string_view text) const;
  // Appends a line as the new last item; the selection and the scroll position stay. Gives its
  // index, -1 when the control is no list or the line could not be added.
  int list_append(std::string_view text) const;
  // Appends the lines in order, the list not redrawn until the last is in (one repaint for the
  // batch, where each line alone would cost one). Gives the last line's index, or -1.
  int list_append_all(std::span<const Text> lines) const;
  // Selects an item and scrolls it into view.
  void list_select(int index) const;
  int list_selected() const;  // -1 when nothing is selected
  int list_count() const;
  Text list_item(int index) const;

  // Trees: items are addressed by their 0-based index in display order (items are appended).
  int tree_add(std::string_view text, int parent_index) const;
  int tree_count() const;
  Text tree_text(int index) const;
  int tree_parent(int index) const;  // -1 for a root item
  int tree_check(int index) const;   // 0 clear, 1 ticked
  void set_tree_check(int index, int state) const;
  int tree_selected() const;  // -1 when nothing is selected
  void tree_select(int index) const;
  void tree_expand(int index) const;

  // Tab controls.
  int tab_current() const;
  // Makes page the current page; raises page_changed when it differs from the current one.
  void set_tab_current(int page) const;
  int tab_count() const;
  // Inserts an empty page at position (pages behind it move up); -1 on failure.
  int tab_insert(int position) const;
  // From here on the tab strip is neither drawn nor clickable; the pages fill the control,
  // which gets the given size. Pages change only by program.
  void set_headerless(int width, int height) const;

 private:
  Form* form_;
  int id_;
};

class Form {
 public:
  Form();
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Creates the window (hidden) and the records of every control of the table. False when the
  // window cannot be made or a row names an unknown parent. A control's own window is made when
  // it is first needed: its handle asked for, or anything only the window can do. Until then
  // its text, place, visibility, handlers, picture and list lines are kept in its record and
  // given to the window made; a hidden run that uses few controls makes few windows. Earlier
  // rows lie above later rows of the same parent whatever order they are made in.
  bool create(std::span<const ControlSpec> table);
  // Makes every control's window not made yet, in table order (show(true) does it first).
  // False when one could not be made.
  bool create_all();
  void destroy();

  HWND window() const;
  Control operator[](std::string_view name) const;
  Control control(int id) const { return Control(const_cast<Form*>(this), id); }
  Control root() const { return control(0); }
  int find(std::string_view name) const;  // -1 when absent
  int find(HWND hwnd) const;              // -1 when the window is none of this form's controls

  // A copy of the control made at run time, with the same kind, look, place and text, in
  // new_parent (the original's parent when -1) on the given page. A frame's copy holds copies
  // of its children unless with_children is false. Copies have no table name; they are found by
  // their id.
  Control copy(int id, int new_parent = -1, int page = -1, bool with_children = true);

  // Moves a control into another parent (and page of a tab parent).
  void set_parent(int id, int parent, int page = -1);

  // Ends the window's creation phase: shows it (or keeps it hidden) and brings it to the front.
  void show(bool visible);
  void activate();

  // Whether `message` is a keyboard message for this form's dialog navigation (Tab, arrows,
  // Enter for the default button); the message loop calls it first.
  bool is_dialog_message(MSG& message);

  // Whether a press of the left mouse button on any part of the window that is no control of
  // its own (frames, labels, pictures, the page background) drags the window, as its caption
  // does.
  void set_drag_anywhere(bool on);
  bool drag_anywhere() const;

  // The current DPI of the window.
  unsigned dpi() const;

  struct Node;  // one control's record (form.cpp)
  struct Impl;  // the window procedures' view of the form (form.cpp)
  Node* node(int id) const;    // the record, its window made first
  Node* record(int id) const;  // the record as it is

 private:
  friend struct FormAccess;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvx
