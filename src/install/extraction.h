// The payload extraction and the installing page's progress.
#pragma once

#include <vector>

#include "core/archiver_command.h"
#include "core/setup_state.h"

namespace qvx {

struct PayloadOutcome {
  bool ok = false;
  int archiver_error = 0;  // the archiver's return value; -1 when it could not be loaded
  std::vector<ArchiverFailure> failed_files;  // files that could not be written, in order
};

// Extracts payload_archive_path into install_dir with install_password and the host's include
// and exclude lists, reporting into the installing page. A failure goes to the run log, each
// file that could not be written with the system's reason.
PayloadOutcome extract_payload(SetupState& s);

// The progress routine of the payload extraction: one status line and one log line per newly
// reported file (the first name only seeds the list), the hosts' progress hooks on every call;
// the status lines reach the window, and the progress bar moves, at most every 50 ms and at the
// end.
void installation_progress(SetupState& s, const Text& file, int percent);

// What to tell the user when the extraction failed with the archiver's return value.
Text extraction_failure_text(int archiver_error);

// The same, followed by the first file that could not be written and the system's reason, and
// the number of further such files.
Text extraction_failure_message(const PayloadOutcome& outcome);

}  // namespace qvx
