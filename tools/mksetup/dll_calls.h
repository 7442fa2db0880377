// `mksetup dlls`: QVXDLL.db and QVXDLL_s.ini from a list of DLL calls written by hand.
//
// The list is UTF-8 text with one directive per line, fields separated by tab characters:
//
//   call <TAB> moment <TAB> dll file <TAB> export
//   arg  <TAB> type   <TAB> name     <TAB> value
//
// call    starts a call. moment: setup (when the setup wizard is created) or uninstall (when the
//         uninstall window is created); dll file: path relative to the list's folder; export:
//         the exported function to call.
// arg     adds the next argument (at most 15) to the call above it. type: text, bytes or int
//         (also 文本型, 字节集, 整数型); name: a label only, may be empty; value: the rest of
//         the line (text and bytes: the text, passed as its address, an empty value as 0;
//         int: a decimal number).
//
// Blank lines and lines starting with # are skipped.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

struct DllCallFiles {
  Bytes db;   // QVXDLL.db, in the compressed-data form
  Bytes ini;  // QVXDLL_s.ini, GBK
};

// Both files for the calls of the list; `label` names it in messages, DLL paths are taken from
// `base_dir`. Everything written is read back the way the installer reads it before it is
// returned, so a DLL image or text that holds one of the format's markers is an error here.
Result<DllCallFiles> dll_call_files(std::string_view list, std::string_view label, const std::string& base_dir);

}  // namespace qvx::mksetup
