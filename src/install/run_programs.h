// Programs run after installation, and the command launcher shared with the uninstaller.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Starts the configured programs in order, then stores the uninstall-time commands into
// uninst.ini when that file exists.
void run_programs(SetupState& s);

// Splits the command line into program and arguments; an absolute program path goes to the
// shell (documents open with their application), anything else is started as a process.
void launch_command(const Text& command_line, bool wait, bool hidden);

}  // namespace qvx
