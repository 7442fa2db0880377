// The page texts: GUItext.ini overrides, the page table, and the placeholder rules that put the
// product's name, version and company into the designed texts.
#pragma once

#include "core/setup_state.h"
#include "platform/form.h"

namespace qvx {

// Applies the records of GUItext.ini, when the file exists and is not empty. A missing record
// leaves the designed text of its control.
void apply_gui_texts(const SetupState& s, Form& form);

// readme_text from data.ini's keyed record, page_table and page_shown from the visible-page
// flags, and the page container's window text.
void build_page_table(SetupState& s, Form& form);

// The placeholder rules from the window caption on, in their fixed order.
void apply_placeholders(const SetupState& s, Form& form);

}  // namespace qvx
