#include "uninstall/uninstaller_start.h"

#include <windows.h>

#include <memory>

#include "install/process_wait.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process_end.h"
#include "resources/uninstall_layout.h"
#include "uninstall/uninstall_record.h"
#include "uninstall/uninstall_window.h"
#include "uninstall/uninstaller_copy.h"

namespace qvx {
namespace {

int exit_code_of(UninstallOutcome outcome) {
  switch (outcome) {
    case UninstallOutcome::done: return kUninstallDone;
    case UninstallOutcome::vetoed: return kUninstallVetoed;
    case UninstallOutcome::refused: break;
  }
  return kUninstallFailed;
}

void first_start(SetupState& s, bool quiet) {
  unique_handle copy = start_uninstaller_copy(s, exe_path(), own_uninstall_data(), quiet);
  if (!copy) {
    // A damaged record is worth telling the user who started the uninstall; a copy that could
    // not be written or started leaves nothing to say that would help.
    if (!quiet && !is_usable_product_name(s.product_name)) {
      message_box(nullptr, uninstall::kDamagedRecordMessage, uninstall::kDamagedRecordCaption, MB_OK | MB_ICONERROR);
    }
    end_process(kUninstallFailed);
    return;
  }
  if (!quiet) {
    end_process(kUninstallDone);
    return;
  }
  DWORD code = kUninstallFailed;
  if (!wait_for_process(copy.get(), INFINITE) || !GetExitCodeProcess(copy.get(), &code)) code = kUninstallFailed;
  end_process(static_cast<int>(code));
}

}  // namespace

void open_uninstall_window(SetupState& s) {
  const std::vector<Text>& args = s.command_args;
  if (args.empty() || (args.size() == 1 && is_quiet_switch(args[0]))) {
    first_start(s, !args.empty());
    return;
  }
  const bool quiet = args.size() >= 4 && is_quiet_switch(args[3]);
  // The window lives until the process ends: package DLLs hold its handle and its records.
  static std::unique_ptr<UninstallWindow> window;
  window = std::make_unique<UninstallWindow>(s);
  if (!window->create(!quiet)) {
    if (quiet) end_process(kUninstallFailed);
    return;
  }
  if (quiet) {
    const UninstallOutcome outcome = window->run_uninstall_here(true);
    remove_uninstaller_temp_dir(s);
    end_process(exit_code_of(outcome));
  }
}

}  // namespace qvx
