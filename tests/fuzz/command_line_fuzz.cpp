// The program's command line and the command launcher's split, over any bytes.
//  - split_arguments: an argument never holds a separator outside quotes, and arguments written
//    back in quotes (those that can be: no quote of their own, not ending inside a character)
//    split into the same arguments again.
//  - arguments_of_command_line: the arguments are the tail of the line behind the program.
//  - plan_launch: the command line is kept whole, the parameters are a tail of it, the program
//    has lost its quotes, and only a drive path goes to the shell.
//
// Input: any bytes, a command line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/command_launcher_split.h"
#include "core/command_line.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

bool ends_inside_character(std::string_view s) {
  const auto starts = gbk_char_starts(s);
  return !starts.empty() && starts.back() == s.size() - 1 && is_gbk_lead(static_cast<unsigned char>(s.back()));
}

bool is_tail_of(std::string_view tail, std::string_view whole) {
  return tail.size() <= whole.size() && whole.substr(whole.size() - tail.size()) == tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const std::vector<Text> args = split_arguments(line);
  std::size_t total = 0;
  Text quoted;
  bool requotable = true;
  for (const Text& a : args) {
    total += a.size();
    // A quote inside an argument can only be the trail byte of a character.
    for (std::size_t at : gbk_char_starts(a)) FUZZ_CHECK(a[at] != '"');
    requotable = requotable && !ends_inside_character(a);
    quoted += (quoted.empty() ? "\"" : " \"") + a + "\"";
  }
  FUZZ_CHECK(total <= line.size());
  if (requotable) FUZZ_CHECK(split_arguments(quoted) == args);

  const std::string_view rest = arguments_of_command_line(line);
  FUZZ_CHECK(rest.data() >= line.data() && rest.data() + rest.size() == line.data() + line.size());

  const LaunchPlan plan = plan_launch(line);
  FUZZ_CHECK(plan.command_line == line);
  FUZZ_CHECK(is_tail_of(plan.parameters, line));
  FUZZ_CHECK(plan.file.find('"') == Text::npos);
  // Shell or process, the program's arguments are the tail of the line after it.
  if (plan.shell) {
    const auto starts = gbk_char_starts(plan.file);
    FUZZ_CHECK(starts.size() > 1 && plan.file[starts[1]] == ':');
  }
  return 0;
}
