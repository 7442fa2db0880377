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

// The MD5 text of the running program's KEY 250 resource: the configuration archive password.
Text configuration_password();

// Substitutes the variables of variable.ini into data.ini, QVXREG.db, QVXDLL_s.ini and
// GUItext.ini of config_dir, and fills uninstall_data. Without variable.ini nothing changes.
void substitute_configuration_variables(SetupState& s);

}  // namespace qvx
