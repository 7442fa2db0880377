// Entry names made safe to join below the output directory. Whatever the archive says, the
// result is a list of plain names: no empty, "." or ".." part, no drive, UNC or device-namespace
// prefix, no stream separator ":", no character Windows forbids in a name, no trailing dot or
// blank (Windows would drop it and merge names), no reserved device name (CON, NUL, COM1, ...).
// The rules are the same on every system, so an archive extracts to the same tree everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx::arc {

std::vector<std::u16string> safe_path_parts(std::u16string_view name);

}  // namespace qvx::arc
