// The installation sequence: payload, clean-up, shortcuts, uninstaller, programs, end.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Runs the installation steps in their fixed order on the wizard's thread.
void install(SetupState& s);

// Removes the temporary files of the run: the configuration directory (unless it is the
// program's own directory) and, with with_payload_copy, a payload copied into the temporary
// directory.
void cleanup_temporary_files(SetupState& s, bool with_payload_copy);

}  // namespace qvx
