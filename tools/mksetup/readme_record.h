// `mksetup readme`: the licence or readme text shown on the wizard's licence page, kept in
// data.ini as the keyed record "自述文本_开始".
#pragma once

#include <string_view>

#include "core/config_names.h"
#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

inline constexpr std::string_view kReadmeRecord = config_names::kReadmeRecord;

// data.ini with the readme record set to the text (UTF-8, lines ended with CR LF as the edit box
// on the licence page needs). data.ini is in `encoding` and the record is written in it too, so
// a UTF-8 data.ini stays UTF-8 until the package is built. An existing record gets the new value
// in place and nothing else changes; a new one goes at the end behind a section line of its own,
// so that INI readers never take a line of the text for a key of the last section. An empty text
// removes the record, which hides the licence page.
Result<Bytes> with_readme(std::string_view data_ini, std::string_view text, Encoding encoding,
                          std::string_view label);

}  // namespace qvx::mksetup
