// How a generated uninstaller starts: the first start (from the install directory) hands over
// to a copy of itself in the temporary directory; the copy shows the uninstall window, or, with
// the quiet switch, uninstalls without any window.
#pragma once

#include <functional>
#include <vector>

#include "core/setup_state.h"
#include "uninstall/procedure.h"

namespace qvx {

// Exit codes of an uninstaller. The quiet first start waits for its copy and ends with the
// copy's code, so a script sees the outcome of the uninstall itself.
inline constexpr int kUninstallDone = 0;     // removed (with the window: also closed or cancelled)
inline constexpr int kUninstallRefused = 1;  // nothing removed: uninst.ini names no usable product,
                                             // or a package DLL vetoed the uninstall
inline constexpr int kUninstallFailed = 2;   // the copy could not run, or a recorded file or the
                                             // product key could not be removed

// How a generated uninstaller runs, from its arguments:
//   the copy's three arguments (the third the marker word)  second start: the uninstall window
//   the same followed by the quiet switch                   second start without a window
//   the quiet switch alone                                  quiet first start
//   anything else: none, or arguments it does not know      first start, which shows the window
// An unknown argument never leads to an unattended removal.
enum class UninstallerStartKind { first, quiet_first, copy, quiet_copy };
UninstallerStartKind uninstaller_start_kind(const std::vector<Text>& args);

// The uninstaller's part of the wizard's window-created handler; command_args decides:
//   first start         start the copy, end with 0
//   quiet first start   start the copy with the quiet switch, wait for its outcome, end with
//                       its exit code
//   copy                the uninstall window (true)
//   quiet copy          uninstall without a window, end with the outcome
// The process ends inside this call except when the uninstall window is shown.
bool open_uninstall_window(SetupState& s);

// The quiet copy's uninstall while the first start still runs from uninst.exe: that file is
// moved to `parked` (Windows deletes no running program's file, but it may be moved on its own
// volume) so that the install folder can go, and is put back unless the uninstall removed the
// installation with uninst.exe among its files. A vetoed or refused uninstall, or one whose
// skip list keeps uninst.exe, so leaves it where UninstallString names it.
UninstallOutcome uninstall_with_first_start_parked(SetupState& s, const Text& first_start_file, const Text& parked,
                                                   const std::function<UninstallOutcome()>& uninstall);

}  // namespace qvx
