#include "core/command_launcher_split.h"

namespace qvx {
namespace {
constexpr std::size_t npos = std::string_view::npos;
}

LaunchPlan plan_launch(std::string_view line) {
  LaunchPlan plan;
  plan.command_line = Text(line);
  const bool quoted = !line.empty() && line[0] == '"';

  // Blanks and double quotes are never trail bytes of a double-byte character, so byte searches
  // find only real ones.
  const std::size_t closing = line.size() > 1 ? line.find('"', 1) : npos;
  std::size_t split = line.find(' ');
  if (quoted) {
    // The program ends at the first blank after its closing quote.
    while (split != npos && closing != npos && split < closing) split = line.find(' ', split + 1);
  }

  Text program;
  if (split == npos) {
    program = Text(line);
  } else {
    plan.parameters = Text(line.substr(split + 1));
    program = quoted ? Text(line.substr(0, split)) : "\"" + Text(line.substr(0, split)) + "\"";
  }
  plan.file = remove_all(program, "\"");

  const auto starts = gbk_char_starts(plan.file);
  plan.shell = starts.size() > 1 && plan.file[starts[1]] == ':';
  return plan;
}

}  // namespace qvx
