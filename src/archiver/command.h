// The command text of the API, e.g.  x  "C:\T\a.7z" -hide -y "C:\T\x\" "a" "b"  -p"pw" * -x!"a"
// It is split on its UTF-16 form (a GBK trail byte may be 0x5C, which is not a backslash there):
// blanks separate arguments, a double quote toggles quoting anywhere in an argument and is
// removed, there are no escape characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archiver/result.h"

namespace qvx::arc {

struct Command {
  bool flat = false;  // "e": extract without stored paths
  std::u16string archive;
  std::u16string output_dir;  // as given, empty for the current directory
  std::optional<std::u16string> password;
  std::vector<std::u16string> includes;  // none: everything
  std::vector<std::u16string> excludes;
  // -mmt[=N|on|off]: decoding threads, as DecodeContext::threads takes them (0: as the machine
  // allows).
  unsigned threads = 0;
};

std::vector<std::u16string> split_arguments(std::u16string_view text);

// Gives command_name for an unknown command or switch, or when the archive is missing.
[[nodiscard]] Code parse_command(std::u16string_view text, Command& out);

}  // namespace qvx::arc
