// The path rules of deleting: a path that came from a file is reduced to one canonical drive
// form before it is compared with the folder it must lie in. A text prefix test alone is
// walked around by "..", "/", a stream name or a device name.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// The canonical form of a drive path: drive letter in upper case, ":\", then the parts joined by
// single backslashes, no trailing backslash ("C:\" stays "C:\"). "/" counts as "\", empty and
// "." parts are dropped, ".." takes away the part before it, and trailing dots and blanks of a
// part are removed (the system ignores them, so "App." is "App"). A trail byte 0x5C of a
// double-byte character is no separator.
// Empty (refused) for anything else: a relative or drive-relative path ("a\b", "\a", "C:a"), a
// UNC or device-namespace path ("\\server\share", "\\?\C:\", "\\.\C:"), ".." above the root, a
// part holding ":" (a stream), a wildcard, a quote, "<", ">", "|" or a control character, a part
// that names a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, with or without an
// extension), a part that is left empty by the trimming ("...", " ") and a path that ends in a
// lead byte with no trail byte.
Text canonical_drive_path(std::string_view path);

// True when `path` lies strictly below `root`, both canonical drive paths, compared part by part
// with ASCII letters in either case equal (other characters compare exactly, so a difference the
// system would ignore makes the answer false, never true). False when either is empty.
bool is_inside(std::string_view path, std::string_view root);

// Whether the last part of a canonical path ends with ".lnk" in any letter case, with a name
// in front of it.
bool is_link_file_name(std::string_view path);

}  // namespace qvx
