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
 * Template channel: the callback window, its query function and the label channel through
 * which a DLL acts on the wizard. (Reserved: filled in together with the wizard's side.)
 * ------------------------------------------------------------------------------------------ */

#ifdef __cplusplus
}
#endif

#endif /* QVX_HOST_H */
