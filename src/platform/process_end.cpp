/*
 * Ends a run in a fixed order: exit code logged, payload copy released, temporaries removed, then
 * the handler or ExitProcess.
 */
#include "platform/process_end.h"

#include <windows.h>

#include "platform/package_file.h"
#include "platform/private_folder.h"
#include "platform/run_log.h"
#include "platform/run_temporaries.h"

namespace qvx {
namespace {
std::function<void(int)> g_handler;
}

void end_process(int exit_code) {
  // This closes the log as well, so a line logged by the later steps goes nowhere.
  log_exit_code(exit_code);
  release_payload_copy();
  remove_run_temporaries();
  if (g_handler) {
    g_handler(exit_code);
    return;
  }
  remove_own_private_folders();
  ExitProcess(static_cast<UINT>(exit_code));
}

void set_process_end_handler(std::function<void(int)> handler) { g_handler = std::move(handler); }

}  // namespace qvx
