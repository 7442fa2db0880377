// How a generated uninstaller starts: the first start (from the install directory) hands over
// to a copy of itself in the temporary directory; the copy shows the uninstall window, or, with
// the quiet switch, uninstalls without any window.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Exit codes of an uninstaller. The quiet first start waits for its copy and ends with the
// copy's code, so a script sees the outcome of the uninstall itself.
inline constexpr int kUninstallDone = 0;     // removed (with the window: also closed or cancelled)
inline constexpr int kUninstallRefused = 1;  // nothing removed: uninst.ini names no usable product,
                                             // or a package DLL vetoed the uninstall
inline constexpr int kUninstallFailed = 2;   // the copy could not run, or a recorded file or the
                                             // product key could not be removed

// The uninstaller's part of the wizard's window-created handler; command_args decides:
//   no argument                    first start: start the copy, end with 0
//   the quiet switch alone         first start: start the copy with the quiet switch, wait for
//                                  its outcome, end with its exit code
//   the copy's arguments           second start: the uninstall window
//   the copy's arguments + quiet   second start without a window: uninstall, end with the outcome
// The process ends inside this call except when the uninstall window is shown (true) or the
// command line is none of the above, a single other argument (false: the wizard stays).
bool open_uninstall_window(SetupState& s);

}  // namespace qvx
