// The wizard's settings from data.ini, the image files and QVXREG.db.
#pragma once

#include "core/setup_state.h"
#include "platform/form.h"

namespace qvx {

// Reads every wizard setting in its fixed order into the state, and applies the ones that
// change the window at once: the copyright lines, the path edit box, the pictures, the
// installing subtitle and the option boxes of the finished page.
void read_wizard_settings(SetupState& s, Form& form);

// Whether the file starts with the PNG signature (exactly four bytes are read).
bool is_png_file(std::string_view path);

}  // namespace qvx
