// The configuration archive: unpacked at start-up into a fresh directory, its path variables
// substituted, the uninstaller's data collected.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Creates config_dir (temporary directory + fresh name + "\"), writes the block there as
// data.7z, repairs its signature and extracts it with the password built from the stub's KEY 250
// resource. False when the archive did not unpack; start_failure and
// start_failure_system_error then say why.
bool unpack_configuration(SetupState& s, const Bytes& block);

// The cause a system error code stands for when a file in the temporary folder fails.
StartFailure temp_failure_cause(std::uint32_t system_error);
// Test mode beside loose configuration files: copies them from config_dir (the program's own
// directory) into a fresh directory of this run in the temporary folder and makes that
// config_dir, so that the substitution never writes beside the program. False (config_dir
// unchanged) when the copy could not be made.
bool copy_loose_configuration(SetupState& s);

// The MD5 text of the running program's KEY 250 resource: the configuration archive password.
Text configuration_password();

// Substitutes the variables of variable.ini into data.ini, QVXREG.db, QVXDLL_s.ini and
// GUItext.ini of config_dir (QVXREG.db in its unpacked form), and fills uninstall_data. Without
// variable.ini nothing changes, and nothing is ever written into the program's own directory.
void substitute_configuration_variables(SetupState& s);

}  // namespace qvx
