// Which role the running file plays, and in setup mode the configuration it carries.
#pragma once

#include "core/setup_state.h"

namespace qvx {

// Reads the command line, the mode tag block and (in setup mode) the configuration archive:
// unpacks it into a fresh configuration directory, copies the payload out when the package asks
// for it, applies the command-line switches and substitutes the path variables. Returns and
// stores start_mode. Called first thing by the wizard's window-created handler.
StartMode mode_selection(SetupState& s);

}  // namespace qvx
