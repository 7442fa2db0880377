// The uninstall window: the copy of the uninstaller shows it (its second start), offers package
// DLLs its callback window, and runs the uninstall when the user asks for it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/setup_state.h"
#include "platform/form.h"
#include "uninstall/procedure.h"

namespace qvx {

// The query function of the uninstaller's callback window, for package DLLs. A DLL finds the
// window by its title, "备用的传递消息x_" followed by the function's address in decimal, and
// calls the function on the window's thread (from inside its own DLL call or its window code):
//
//   i686 (the shipped build): three 32-bit arguments (code, parameter, reserved) and a 32-bit
//       result; __stdcall: the function removes its 12 bytes of arguments from the stack, as
//       Windows API functions do. Declare it as  int (__stdcall*)(int, int, int).
//   x86_64: the platform's one calling convention; the arguments and the result are
//       pointer-sized, so a parameter that is an address is passed whole.
//
//   code 2001: returns the address of the uninstall record (UninstallInfo: the window handle,
//       then the addresses of the product name, the version, the company text and the install
//       directory, each a NUL-terminated GBK text or 0 when empty). The address is the same on
//       every call; the fields are filled when the window is created, before any DLL is called.
//       The installer owns the record and its texts; they stay valid until the process ends.
//   code 2002: parameter = address of a NUL-terminated GBK text (0: the empty text). The
//       uninstall keeps the files and directories it names, comma-separated, relative to the
//       install directory. A later call replaces the list. Returns 0.
//   any other code: returns 0.
inline constexpr std::intptr_t kQueryUninstallInfo = 2001;
inline constexpr std::intptr_t kQuerySetSkipList = 2002;
std::intptr_t WINAPI uninstall_query(std::intptr_t code, std::intptr_t parameter, std::intptr_t reserved);

class UninstallWindow {
 public:
  explicit UninstallWindow(SetupState& state);
  ~UninstallWindow();
  UninstallWindow(const UninstallWindow&) = delete;
  UninstallWindow& operator=(const UninstallWindow&) = delete;

  // The second start, with the copy's arguments in command_args: makes the window and its
  // callback window, fills the texts from uninst.ini of argument 2 and from the product key,
  // fills uninstall_info, runs the package DLL calls of the uninstall window and shows the
  // window (or leaves it hidden, for the quiet run). False when the window could not be made.
  bool create(bool visible);

  Form& form() { return form_; }
  HWND window() const { return form_.window(); }
  HWND callback_window() const { return callback_; }
  SetupState& state() { return state_; }

  // "卸载按钮": the uninstall, or once it has finished ("完成"), the end of the program.
  void uninstall_clicked();
  // The uninstall itself, shown in this window. A refused uninstall shows why, unless quiet.
  UninstallOutcome run_uninstall_here(bool quiet);
  // "取消按钮": ends the program at once; the temporary directory stays.
  void cancel_clicked();
  // The window's close box: removes the temporary directory and ends the program. Ignored while
  // the uninstall runs.
  void close_requested();

  bool running() const { return running_; }

 private:
  void fill_texts();
  void show_running_state();
  void show_finished_state();

  SetupState& state_;
  Form form_;
  HWND callback_ = nullptr;
  bool running_ = false;
  bool finished_ = false;  // the removal has run to its end
};

// The uninstall window of this process while it exists; null otherwise.
UninstallWindow* running_uninstall_window();

}  // namespace qvx
