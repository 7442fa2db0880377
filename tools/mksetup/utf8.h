// UTF-8 input of the package builder: the packager's files, names and passwords arrive in
// UTF-8 and leave as GBK (configuration texts) or UTF-16 (names and passwords inside 7z).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

// Strict decoding (no overlong forms, no surrogates); false on any malformed sequence.
bool utf8_to_utf16(std::string_view utf8, std::u16string& out);

// The text converted to GBK. On failure the message names `label`, the 1-based line and
// column and the character without a GBK form (or the byte that is not UTF-8).
Result<Bytes> utf8_to_gbk_checked(std::string_view utf8, std::string_view label);

// A leading UTF-8 byte order mark removed (editors on Windows write one).
std::string_view without_bom(std::string_view utf8);

// The lines of a text file: split at LF, a CR before it removed, no empty last line.
std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace qvx::mksetup
