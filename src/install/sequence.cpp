#include "install/sequence.h"

#include "core/archive_signature.h"
#include "core/dll_args.h"
#include "install/dll_calls.h"
#include "install/extraction.h"
#include "install/install_view.h"
#include "install/run_programs.h"
#include "install/shortcuts.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/process_end.h"
#include "platform/run_temporaries.h"
#if QVX_HAVE_UNINSTALLER
#include "uninstall/generation.h"
#endif

namespace qvx {
namespace {

constexpr int kExitInstalled = 0;
constexpr int kExitFailed = 2;

}  // namespace

void cleanup_temporary_files(SetupState& s, bool with_payload_copy) {
  // Only what this run made goes: the package itself, volumes (wherever they lie, an archive
  // tool's folder in the temporary folder included) and a test run's own folder never do.
  if (with_payload_copy) {
    release_payload_copy();
    remove_temporary(s.payload_archive_path);
  }
  remove_temporary(s.config_dir);
}

void install(SetupState& s) {
  repair_archive_signature(s.payload_archive_path, kPayloadSignatureOffset);
  const PayloadOutcome payload = extract_payload(s);
  cleanup_temporary_files(s, true);
  const InstallView& view = install_view();
  // A payload that did not arrive whole (damaged package, disk full, files in use) leaves
  // nothing outside the install directory: no shortcuts, no registry values, no product entry,
  // and no programs are started.
  if (payload.ok) create_shortcuts(s, view.component_choices ? view.component_choices() : std::array<int, 3>{});
  // An installation that cannot be removed again is no success either.
  Text uninstaller_failure;
#if QVX_HAVE_UNINSTALLER
  // Also after a failed extraction: the uninstaller removes whatever did arrive.
  if (s.make_uninstaller == 1) uninstaller_failure = payload.ok ? write_uninstaller(s) : write_uninstaller_files_only(s);
#endif
  if (payload.ok) run_programs(s);

  if (view.show_end) view.show_end();
  (void)notify_dlls(s, notice::install_finished());
  if (!payload.ok && view.show_failure) view.show_failure(extraction_failure_message(payload));
  if (payload.ok && !uninstaller_failure.empty() && view.show_uninstaller_failure) {
    view.show_uninstaller_failure(uninstaller_failure);
  }
  const bool installed = payload.ok && uninstaller_failure.empty();
  if (s.background() || s.show_finish_page == -1) end_process(installed ? kExitInstalled : kExitFailed);
}

}  // namespace qvx
