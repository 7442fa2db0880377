/*
 * Writing a package DLL for the installer.
 *
 * A setup package may carry DLLs of its own. The installer writes each one to a private folder,
 * loads it once by its full path, calls the export named in the package configuration when the
 * setup wizard (or the uninstall window) is created, and from then on tells every loaded DLL
 * about the wizard's events by calling its export "vapo_msg".
 *
 * Calls into a DLL
 *   - Every export is called with 15 word-sized arguments (32-bit on the shipped i686 build):
 *     the configured arguments first, the unused ones 0. Declare only the parameters you use.
 *   - The installer restores its own stack pointer after the call, so an export may remove its
 *     arguments itself (__stdcall, recommended, QVX_CALL below) or leave that to the caller
 *     (__cdecl). On x86_64 there is one calling convention and this does not arise.
 *   - Export undecorated names: on i686 use a .def file or link with -Wl,--kill-at.
 *   - Typed arguments of the configuration arrive as:
 *       integer (整数型)  the number itself (int)
 *       text (文本型)     const char*, GBK (code page 936), zero-terminated; NULL for an empty text
 *       bytes (字节集)    const unsigned char* to the first byte; NULL when empty
 *     Texts and bytes stay valid until the process ends. They belong to the installer: never
 *     write to them or free them.
 *   - The export runs on the window's thread; the window does not repaint until it returns.
 *   - The return value of the configured export is not used. The return value of vapo_msg is
 *     the DLL's answer to the notice (below).
 *
 * Loading
 *   The installer loads each distinct DLL image once and keeps it loaded until the process ends.
 *   A DLL that cannot be loaded within about two seconds (wrong processor type, a missing
 *   dependency) is not called. Depend on system DLLs only.
 */
#ifndef QVX_HOST_H
#define QVX_HOST_H

#include <windows.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QVX_CALL __stdcall
#define QVX_EXPORT __declspec(dllexport)

/* The moment of a configured call (the package configuration's "DLLmd" field). */
#define QVX_MOMENT_SETUP_WIZARD 0     /* when the setup wizard is created */
#define QVX_MOMENT_UNINSTALL_WINDOW 1 /* when the uninstall window is created */

/*
 * Notices: vapo_msg(notice, param1, param2). An answer of 1 from any loaded DLL is a veto where
 * the table says so; otherwise answer 0. A DLL without vapo_msg counts as answering -1.
 *
 *   notice                        param1                    param2      answer 1 means
 *   QVX_NOTICE_PAGE_CHANGED       new tab position          -           (ignored)
 *   QVX_NOTICE_NAVIGATE           current tab position      direction   the page does not change
 *   QVX_NOTICE_EXIT_ANSWERED      1 confirmed, 0 refused    -           after 1: the wizard stays open
 *   QVX_NOTICE_WINDOW_STATE       window state              -           (ignored)
 *   QVX_NOTICE_INSTALL_FINISHED   -                         -           (ignored)
 *   QVX_NOTICE_UNINSTALL          uninstall phase           -           before: the uninstall does not start
 */
#define QVX_NOTICE_PAGE_CHANGED 1001     /* the wizard's page changed */
#define QVX_NOTICE_NAVIGATE 1002         /* the user pressed Back or Next */
#define QVX_NOTICE_EXIT_ANSWERED 1003    /* the user answered the question whether to leave */
#define QVX_NOTICE_WINDOW_STATE 1004     /* the wizard window moved or changed its state */
#define QVX_NOTICE_INSTALL_FINISHED 1005 /* the installation has finished */
#define QVX_NOTICE_UNINSTALL 2000        /* before and after the uninstall */

#define QVX_DIRECTION_NEXT 1  /* QVX_NOTICE_NAVIGATE, param2 */
#define QVX_DIRECTION_BACK -1

#define QVX_WINDOW_NORMAL 0 /* QVX_NOTICE_WINDOW_STATE, param1 */
#define QVX_WINDOW_MINIMISED 2
#define QVX_WINDOW_MAXIMISED 3

#define QVX_UNINSTALL_BEFORE 1 /* QVX_NOTICE_UNINSTALL, param1 */
#define QVX_UNINSTALL_AFTER 2

#define QVX_ANSWER_GO_ON 0
#define QVX_ANSWER_VETO 1

/* The notice export. Define it in your DLL as:
 *   QVX_EXPORT int QVX_CALL vapo_msg(int notice, int param1, int param2) { ... }
 */
typedef int(QVX_CALL* qvx_vapo_msg_fn)(int notice, int param1, int param2);

/* ------------------------------------------------------------------------------------------
 * Template channel: how a DLL acts on the setup wizard. A DLL that does so is a template host.
 *
 * Everything below runs on the wizard's thread: call it from your configured export (called
 * while the wizard is being created, before it is first shown), from vapo_msg, or from your
 * own window code. Never from a thread of your own.
 *
 * Two windows of the wizard lead to it (find them with the helpers at the end of this file):
 *   - the callback window: a hidden child "Static" window of the wizard whose title is
 *     QVX_CALLBACK_TITLE_PREFIX followed by the decimal address of the query function;
 *   - the channel label: a hidden label of the wizard whose text is exactly QVX_LABEL_TEXT.
 *     SendMessage(label, QVX_LABEL_MESSAGE, code, parameter) runs one command and returns
 *     its result (0 for commands without a result, and for unknown codes).
 *
 * Texts are GBK (code page 936), NUL-terminated. Where a command takes several values in one
 * text they are joined by QVX_FIELD_SEPARATOR ("$，" in GBK) and numbers are written in decimal.
 * ------------------------------------------------------------------------------------------ */

/* Titles of the two windows, as UTF-16 (the wizard is a Unicode window). */
#define QVX_CALLBACK_TITLE_PREFIX L"\u5907\u7528\u7684\u4f20\u9012\u6d88\u606fI_" /* 备用的传递消息I_ */
#define QVX_LABEL_TEXT L"\u5907\u7528\u7684\u4f20\u9012\u6d88\u606f"                /* 备用的传递消息 */

/* The label channel's message: WM_APP + 0x3E8. wParam = command code, lParam = parameter. */
#define QVX_LABEL_MESSAGE (0x8000 + 0x3E8)

/* The separator of several values in one text parameter: "$，" in GBK. */
#define QVX_FIELD_SEPARATOR "$\xA3\xAC"

/*
 * The query function. Its address is in the callback window's title. It removes its own
 * arguments (stdcall) on i686.
 *
 *   code                       parameter                  result
 *   QVX_QUERY_PAGE_PICTURE     a tab position             the header (or side) picture box of the
 *                                                         wizard page at that position; 0 if none
 *   QVX_QUERY_BUTTON           QVX_BUTTON_BACK/NEXT/      that button's window; 0 for others
 *                              CANCEL
 *   QVX_QUERY_DRAG_ANYWHERE    1: drag by any point,      0
 *                              else by the caption only
 *   QVX_QUERY_SET_VISIBLE      1: show the wizard when    0
 *                              its creation ends, else
 *                              keep it hidden
 *   QVX_QUERY_FINISH_OPTIONS   -                          address of the finish_option_list
 *                                                         list variable (qvx_list_var*)
 *   anything else              -                          0
 */
typedef intptr_t(QVX_CALL* qvx_query_fn)(intptr_t code, intptr_t parameter, intptr_t reserved);

#define QVX_QUERY_PAGE_PICTURE 1001
#define QVX_QUERY_BUTTON 1002
#define QVX_QUERY_DRAG_ANYWHERE 1003
#define QVX_QUERY_SET_VISIBLE 1004
#define QVX_QUERY_FINISH_OPTIONS 1005

#define QVX_BUTTON_BACK 101
#define QVX_BUTTON_NEXT 102
#define QVX_BUTTON_CANCEL 103

/*
 * Label channel commands: SendMessage(label, QVX_LABEL_MESSAGE, code, parameter).
 *
 *   code                          parameter                           result
 *   QVX_LABEL_NEW_PAGE_BODY       (const char*) title $， subtitle    the new page body's window
 *       A body in the wizard's style: a frame in the page container at its top left, with a
 *       white header (title, subtitle, the package's header picture) and the company line at
 *       the foot. Title and subtitle both "NO": a bare body without header and company line.
 *       The body is a child of the page container itself, not of one page: it is shown at
 *       once, and hiding it while other pages are current is the host's work (notice
 *       QVX_NOTICE_PAGE_CHANGED). Put your controls into it with CreateWindow.
 *   QVX_LABEL_PAGE_TABLE          -                                   (qvx_page_table*)
 *   QVX_LABEL_PAGE_SHOWN          -                                   (qvx_list_var*), int32 elements
 *   QVX_LABEL_PAGE_COUNT          -                                   pages in the page container
 *   QVX_LABEL_INSERT_PAGE         a tab position                      that position, -1 on failure
 *       Pages at and after the position move up by one. The wizard's page table and page_shown
 *       list are not changed: update them yourself (the example does).
 *   QVX_LABEL_TEMPLATE_PAGES      -                                   (qvx_template_pages*),
 *                                                                     filled afresh on each call
 *   QVX_LABEL_PAGE_CHANGE_HOOK    a routine address                   - (no result)
 *       The wizard calls the routine with the new tab position on every page change, as
 *       void QVX_CALL hook(intptr_t position).
 *   QVX_LABEL_CURRENT_PAGE        -                                   the current tab position
 *   QVX_LABEL_SET_PAGE            a tab position                      -
 *       Shows that page directly: no checks, no installation; the page-changed notice is sent.
 *   QVX_LABEL_INSTALL             (const char*) password $，          0 when the installation ran,
 *                                 hook1 $， hook2                     -1 when the path or the
 *                                                                     password check failed
 *       Runs the installation as the installing page does, with the password given instead of
 *       asking for it (give an empty text for a package without an install password). hook1
 *       (0 = none) receives the extraction percentage, hook2 each extracted file's name
 *       (const char*), both as void QVX_CALL hook(intptr_t value). Afterwards the wizard shows
 *       its finished page; when the installation ends the process, nothing returns.
 *   QVX_LABEL_SET_INSTALL_DIR     (const char*) folder                -
 *   QVX_LABEL_GET_INSTALL_DIR     (const char**) cell; 0 = none       -   the cell receives the
 *                                                                         current folder text
 *   QVX_LABEL_PAYLOAD_LISTS       (const char*) cell1 $， cell2        -   (cells as decimal
 *       addresses of const char** cells; 0 = none) cell1 receives the address of the exclude
 *       list's text variable, cell2 that of the include list's (qvx_text_var*). The lists are
 *       comma-separated names handed to the archiver.
 *   QVX_LABEL_TEXT_VARIABLES      -                                   (qvx_list_var*) of
 *       qvx_text_var*: each call appends three entries, the shortcut choice, the install
 *       folder and the folder name appended after browsing, in that order.
 *
 * A text variable is replaced by writing the address of a text of your own into it; that text
 * must stay valid until the process ends (static storage, or memory never freed).
 */
#define QVX_LABEL_NEW_PAGE_BODY 1000
#define QVX_LABEL_PAGE_TABLE 1001
#define QVX_LABEL_PAGE_SHOWN 1002
#define QVX_LABEL_PAGE_COUNT 1003
#define QVX_LABEL_INSERT_PAGE 1004
#define QVX_LABEL_TEMPLATE_PAGES 1005
#define QVX_LABEL_PAGE_CHANGE_HOOK 1006
#define QVX_LABEL_CURRENT_PAGE 1007
#define QVX_LABEL_SET_PAGE 1008
#define QVX_LABEL_INSTALL 1009
#define QVX_LABEL_SET_INSTALL_DIR 1010
#define QVX_LABEL_GET_INSTALL_DIR 1011
#define QVX_LABEL_PAYLOAD_LISTS 1013
#define QVX_LABEL_TEXT_VARIABLES 1014

/* The wizard's six pages, in the order of qvx_page_table and qvx_template_pages. */
#define QVX_PAGE_WELCOME 0
#define QVX_PAGE_LICENCE 1
#define QVX_PAGE_COMPONENTS 2
#define QVX_PAGE_FOLDER 3
#define QVX_PAGE_INSTALLING 4
#define QVX_PAGE_FINISHED 5
#define QVX_PAGE_COUNT 6

/*
 * Structures. They belong to the wizard: read them and write their fields, never free them.
 *
 * On i686 (the shipped build) every cell is 32 bits wide. On x86_64 the same layouts hold with
 * pointer-sized cells wherever a cell holds an address or a window handle; integer cells stay
 * 32 bits, and C's natural alignment applies. The offsets are checked below for both.
 *
 *   structure             i686 layout (bytes)                    x86_64 layout (bytes)
 *   qvx_text_var          0 text                                  0 text
 *   qvx_list_block        0 dimensions (1), 4 count, 8 elements   same; elements are int32 or
 *                                                                 8-byte cells as the list holds
 *   qvx_list_var          0 block                                 0 block
 *   qvx_page_record       0 tab position, 4 shown      (8)       same (8)
 *   qvx_page_table        0..20 six page record addresses (24)    0..40 (48)
 *   qvx_finish_option     0 caption, 4 command, 8 shown (12)      0, 8, 16 shown (24)
 *   qvx_template_page     0 frame window, 4 children block (8)    0, 8 (16)
 *   qvx_template_pages    0..20 six page addresses,               0..40, 48 config folder (56)
 *                         24 config folder (28)
 */

/* A text variable: a cell holding the text's address; NULL for the empty text. */
typedef const char* qvx_text_var;

/* A one-dimensional list: the block a list variable points to. */
typedef struct qvx_list_block {
  int32_t dimensions; /* always 1 */
  int32_t count;      /* number of elements */
  /* the elements follow at offset 8: int32_t or pointer-sized, as the list says */
} qvx_list_block;

/* A list variable: a cell holding the address of the current block. Growing a list means
 * writing the address of a new, larger block (that you never free) into the cell. */
typedef qvx_list_block* qvx_list_var;

#define QVX_LIST_ELEMENTS(block, type) ((type*)((char*)(block) + 8))

/* One wizard page: its position in the page container and whether Back and Next visit it. */
typedef struct qvx_page_record {
  int32_t tab_position;
  int32_t shown;
} qvx_page_record;

typedef struct qvx_page_table {
  qvx_page_record* pages[QVX_PAGE_COUNT]; /* QVX_PAGE_WELCOME ... QVX_PAGE_FINISHED */
} qvx_page_table;

/* An option of the finished page (elements of the QVX_QUERY_FINISH_OPTIONS list). */
typedef struct qvx_finish_option {
  const char* caption;
  const char* command; /* may hold %安装包安装位置% for the install folder */
  int32_t shown;       /* 1: its check box is visible */
} qvx_finish_option;

/* One page's frame and the windows below it (a list block of window handles, in the order
 * EnumChildWindows reports them; elements are HWND-sized). */
typedef struct qvx_template_page {
  HWND frame;
  qvx_list_block* children;
} qvx_template_page;

typedef struct qvx_template_pages {
  qvx_template_page* pages[QVX_PAGE_COUNT];
  const char* config_dir; /* the unpacked configuration folder, ending in a backslash; it is
                             removed when the wizard's creation ends */
} qvx_template_pages;

#ifdef __cplusplus
#define QVX_STATIC_ASSERT static_assert
#else
#define QVX_STATIC_ASSERT _Static_assert
#endif
#define QVX_CELL sizeof(void*)
QVX_STATIC_ASSERT(sizeof(qvx_list_block) == 8 && offsetof(qvx_list_block, count) == 4, "list block");
QVX_STATIC_ASSERT(sizeof(qvx_page_record) == 8 && offsetof(qvx_page_record, shown) == 4, "page record");
QVX_STATIC_ASSERT(sizeof(qvx_page_table) == 6 * QVX_CELL, "page table");
QVX_STATIC_ASSERT(offsetof(qvx_finish_option, command) == QVX_CELL &&
                      offsetof(qvx_finish_option, shown) == 2 * QVX_CELL &&
                      sizeof(qvx_finish_option) == 3 * QVX_CELL,
                  "finish option");
QVX_STATIC_ASSERT(offsetof(qvx_template_page, children) == QVX_CELL && sizeof(qvx_template_page) == 2 * QVX_CELL,
                  "template page");
QVX_STATIC_ASSERT(offsetof(qvx_template_pages, config_dir) == 6 * QVX_CELL &&
                      sizeof(qvx_template_pages) == 7 * QVX_CELL,
                  "template pages");
#undef QVX_CELL

/* ------------------------------------------------------------------------------------------
 * Helpers: finding the wizard's two windows from the wizard's thread.
 * ------------------------------------------------------------------------------------------ */

typedef struct qvx_find_state_ {
  const wchar_t* text;
  int prefix; /* match the beginning only */
  HWND found;
} qvx_find_state_;

static inline BOOL CALLBACK qvx_find_child_(HWND hwnd, LPARAM lp) {
  qvx_find_state_* st = (qvx_find_state_*)lp;
  wchar_t title[64];
  size_t n = wcslen(st->text);
  int got = GetWindowTextW(hwnd, title, 64);
  if (got >= 0 && (st->prefix ? wcsncmp(title, st->text, n) == 0 : wcscmp(title, st->text) == 0)) {
    st->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

static inline BOOL CALLBACK qvx_find_top_(HWND hwnd, LPARAM lp) {
  EnumChildWindows(hwnd, qvx_find_child_, lp);
  return ((qvx_find_state_*)lp)->found == NULL;
}

static inline HWND qvx_find_window_(const wchar_t* text, int prefix) {
  qvx_find_state_ st;
  st.text = text;
  st.prefix = prefix;
  st.found = NULL;
  EnumThreadWindows(GetCurrentThreadId(), qvx_find_top_, (LPARAM)&st);
  return st.found;
}

/* The channel label of the wizard on this thread; NULL when there is none. */
static inline HWND qvx_find_label(void) { return qvx_find_window_(QVX_LABEL_TEXT, 0); }

/* The query function named by the callback window of the wizard on this thread; NULL when
 * there is none. */
static inline qvx_query_fn qvx_find_query(void) {
  HWND w = qvx_find_window_(QVX_CALLBACK_TITLE_PREFIX, 1);
  wchar_t title[64];
  if (!w || GetWindowTextW(w, title, 64) <= 0) return NULL;
  return (qvx_query_fn)(intptr_t)_wcstoui64(title + wcslen(QVX_CALLBACK_TITLE_PREFIX), NULL, 10);
}

/* A label channel command. */
static inline intptr_t qvx_label(HWND label, int code, intptr_t parameter) {
  return (intptr_t)SendMessageW(label, QVX_LABEL_MESSAGE, (WPARAM)code, (LPARAM)parameter);
}

#ifdef __cplusplus
}
#endif

#endif /* QVX_HOST_H */
