// The command text handed to the archiver DLL, and the percentage derived from its progress.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace qvx {

// "x" + the archive in quotes + the switches + the output directory (ending with a backslash) in
// quotes + the names to extract (or "*") + the password switch + one "-x!" clause per excluded
// name. An exclude list replaces the include list: the excluded names are listed, then "*" and
// the exclusion clauses remove them again. Lists are comma-separated; empty means none.
Text extract_command_text(std::string_view archive, std::string_view output_dir,
                          std::string_view password, std::string_view include_list,
                          std::string_view exclude_list);

// The percentage of an item from the archiver's sizes. 0xFFFFFFFF as the size (unknown) gives a
// tenth of the written bytes; a size of 0 gives 100 (nothing left to write); a quotient beyond
// the int range gives the largest int.
std::int32_t progress_percentage(std::uint32_t item_size, std::uint32_t written);

// A file the archiver could not write, as its output text lists it.
struct ArchiverFailure {
  int code = 0;                   // the API's return value for this file (0x8013: cannot write)
  std::uint32_t system_error = 0; // the system's error code, 0 when the archive itself is at fault
  Text path;                      // GBK, as the progress reports name it
};

// The files listed in the output text of the archiver's command call: a first line "OK" or
// "Error 0x8013", then, each after CR LF, one line per file that could not be written: the code
// in four hexadecimal digits, a blank, the system error in decimal, a blank, the path. Lines that
// do not follow the form are skipped.
std::vector<ArchiverFailure> parse_archiver_output(std::string_view out);

}  // namespace qvx
