// The uninstaller's version resource: a fixed version script with eight texts filled in,
// compiled by our own small compiler into the binary version resource layout.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace qvx {

// CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, OriginalFilename,
// ProductName, ProductVersion, in this order.
using VersionTexts = std::array<Text, 8>;

// The version script with the placeholders replaced in their fixed order (a text that holds a
// later placeholder is changed by that later replacement too).
Text fill_version_script(const VersionTexts& texts);

// Converts a GBK value text to UTF-16 (the platform's conversion).
using ToUtf16 = std::function<std::u16string(std::string_view)>;

// Compiles a version script ("1 VERSIONINFO", FILEVERSION..., BLOCK and VALUE lines) into the
// binary version resource. Keys and block names are ASCII; values go through to_utf16. The
// format's lengths are 16 bits: when the resource would exceed 65,535 bytes, the longest text
// values are cut to a common length so it fits; a script that does not fit even with every text
// value empty gives empty bytes.
Bytes compile_version_script(std::string_view script, const ToUtf16& to_utf16);

// Hexadecimal reading of the script: one optional sign, an optional "0x" (lower-case x only),
// then hex digits up to the first other character; no digit gives 0.
std::int64_t read_hex(std::string_view s);

}  // namespace qvx
