// The stub's entry. It closes the DLL-planting holes before anything else runs, then starts up:
// the settings record, the picture kit, the archiver DLL, the wizard, the message loop.
#include <windows.h>

#include "core/command_line.h"
#include "install/dll_calls.h"
#include "install/registry_entries.h"
#include "install/sequence.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/picture.h"
#include "platform/private_folder.h"
#include "platform/run_log.h"
#include "platform/run_temporaries.h"
#include "platform/text_convert.h"
#include "startup/archiver_client.h"
#include "startup/mode_selection.h"
#include "uninstall/uninstall_window.h"
#include "uninstall/uninstaller_start.h"
#include "wizard/wizard.h"

namespace qvx {
namespace {

// From here on a DLL loaded by name comes from the system directory only, never from the
// folder the setup was downloaded to. Windows 7 without its 2011 loader update lacks the call;
// the program links statically and loads its own DLLs by full path, so it stays safe there too.
void restrict_dll_search() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");  // and never the current directory
}

// "<program>.local" makes Windows load DLLs from beside the program before the system's own.
bool has_local_redirection() {
  const Text local = exe_path() + ".local";
  return file_exists(local) || directory_exists(local);
}

bool started_without_arguments() {
  return split_arguments(arguments_of_command_line(narrow(GetCommandLineW()))).empty();
}

BOOL CALLBACK note_visible(HWND hwnd, LPARAM flag) {
  if (IsWindowVisible(hwnd)) *reinterpret_cast<bool*>(flag) = true;
  return TRUE;
}

bool thread_has_a_window() {
  bool found = false;
  EnumThreadWindows(GetCurrentThreadId(), note_visible, reinterpret_cast<LPARAM>(&found));
  return found;
}

WizardServices program_services() {
  WizardServices services;
  services.mode_selection = mode_selection;
  services.startup_dll_calls = startup_dll_calls;
  services.notify_dlls = notify_dlls;
  services.call_with_15_slots = call_with_15_slots;
  services.install = install;
  services.cleanup_temporary_files = cleanup_temporary_files;
  services.open_uninstall_window = open_uninstall_window;
  return services;
}

// The start-up routine: returns when the message loop ends (the program normally ends from
// inside a window's handler instead).
int start_up() {
  // Both live until the process ends, whichever window ends it; the picture kit is made first
  // so that it outlives every picture the settings hold.
  static PictureKit picture_kit;
  static SetupState state;
  make_picture_objects(state);
  prepare_archiver_dll(state);
  // Package-DLL, registry-file and payload-copy folders of runs that have ended; a running
  // setup's stay. The package DLLs' container goes at the end of the run when nothing is left in it.
  sweep_private_folders(temp_dir() + Text(kDllFolderName) + "\\", "");
  remove_at_end_when_empty(temp_dir() + Text(kDllFolderName));
  sweep_private_folders(temp_dir(), kRegistryFolderPrefix);
  sweep_private_folders(temp_dir(), kPayloadFolderPrefix);

  Wizard wizard(state, program_services());
  if (!wizard.create()) return kExitFailed;
  // A generated uninstaller hands over to its own window; without one nothing is left to run.
  if (!wizard.window() && !thread_has_a_window()) return kExitFailed;

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (wizard.window() && wizard.form().is_dialog_message(msg)) continue;
    if (UninstallWindow* u = running_uninstall_window(); u && u->window() && u->form().is_dialog_message(msg)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace
}  // namespace qvx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  qvx::restrict_dll_search();
  // No system box ("no disk in the drive", "cannot open file") may wait in an unattended run:
  // the failing call reports to the program instead.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (qvx::has_local_redirection()) {
    // The configuration (and with it the texts of the switches) is not read here, so only a run
    // without arguments, which is always someone at the screen, gets the box.
    if (qvx::started_without_arguments()) {
      qvx::message_box(nullptr, "安装程序旁边存在 .local 重定向，为安全起见，安装程序不会运行。", "安装程序",
                       MB_OK | MB_ICONERROR);
    }
    return qvx::kExitFailed;
  }
  const int exit_code = qvx::start_up();
  // As end_process: the payload copy is let go and removed before its folder goes.
  qvx::release_payload_copy();
  qvx::remove_run_temporaries();
  qvx::remove_own_private_folders();
  qvx::log_exit_code(exit_code);
  return exit_code;
}
