// The installation sequence: payload, clean-up, shortcuts, uninstaller, programs, end.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Runs the installation steps in their fixed order on the wizard's thread: signature repair,
// extraction, clean-up, shortcuts, uninstaller, programs, end. A failed extraction writes nothing
// outside the install directory: it skips the shortcuts, the registry values, the product entry
// and the programs, and writes only uninst.exe and uninst.ini there. At the end
// the process ends in background mode or when the finished page is not wanted: with exit code 0
// after a complete installation, 2 after a failed extraction.
void install(SetupState& s);

// Removes the temporary files of the run: the configuration directory and, with
// with_payload_copy, the payload copied out of the package. Only what this run made is removed
// (run_temporaries.h); whatever is left goes when the process ends.
void cleanup_temporary_files(SetupState& s, bool with_payload_copy);

}  // namespace qvx
