// Finding the file behind a program named without a folder ("regsvr32", "msiexec /i ...").
#pragma once

#include <string>
#include <string_view>

namespace qvx {

// The full path of the program `name` stands for, looked up the way an elevated setup may: the
// system folder, then the Windows folder, then the absolute folders of PATH. The folder the
// setup was started from and the current folder are never searched, not even when PATH names
// them: a downloads folder is writable by any program of the user. ".exe" is added to a name
// without an extension. A name with a folder part is taken only when it is a full path (a drive
// path or a UNC path); a relative one would mean the current folder, so the result is empty, as
// it is when nothing is found.
std::wstring find_program(std::wstring_view name);

}  // namespace qvx
