// The text of a registry file as regedit imports it, with the install folder put in.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// Replaces every placeholder in an ANSI registry file (REGEDIT4, GBK text) by value. Inside a
// quoted string (a value name or string data) regedit reads "\" as an escape, so there every
// backslash of value is doubled and a double quote written as \"; a key line ("[...]") and the
// rest of a value line take value as it is. A trail byte 0x5C of a double-byte character is no
// backslash and stays single.
// A UTF-16 file (byte order mark FF FE) comes back unchanged: its text holds no placeholder in
// these bytes, and a byte match inside it would only be two characters that happen to look like
// one, which a replacement of another length would shift out of their pairs.
Bytes substitute_in_registry_file(std::string_view file, std::string_view placeholder, std::string_view value);

}  // namespace qvx
