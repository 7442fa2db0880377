// `mksetup registry`: QVXREG.db from a list of registry entries written by hand.
//
// The list is UTF-8 text, one entry per line, five fields separated by tab characters:
//
//   path <TAB> name <TAB> type <TAB> data <TAB> remove
//
// path    key path beginning with a root key name: HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG,
//         HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS (or HKCR, HKCC, HKCU, HKLM, HKU,
//         which are written out in full: the installer knows only the full names)
// name    value name; empty for the key's default value
// type    REG_SZ, REG_DWORD, REG_BINARY, or file (a registry file imported with regedit)
// data    REG_SZ: the text as it is (%InstallPath% stands for the install folder);
//         REG_DWORD: a decimal number or 0x and hexadecimal digits;
//         REG_BINARY: hexadecimal byte pairs, blanks and commas between them allowed;
//         file: path of a .reg file, relative to the list's folder, taken byte for byte
// remove  yes or no (also 真 or 假): whether the uninstaller removes the value
//
// Blank lines and lines starting with # are skipped. A file entry may leave path and name
// empty; its path and name matter only for removal at uninstall.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

// The keyed records of QVXREG.db, not yet compressed: "num", then per entry i the records
// "REGpath"i, "REGtype"i, "REGdata"i, "REGoff"i and "REGname"i (an empty value is left out,
// which the installer reads as empty). `label` names the list in messages; relative .reg paths
// are taken from `base_dir`.
Result<Bytes> registry_records(std::string_view list, std::string_view label, const std::string& base_dir);

}  // namespace qvx::mksetup
