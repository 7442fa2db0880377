/*
 * Checks how a raw command line loses its program path and how the remainder is split into
 * arguments.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

using List = std::vector<Text>;

// Quotes group text and are then removed, even in mid-word; an empty pair still yields an empty
// argument, and an unclosed quote runs to the end.
TEST(CommandLine, SplitsAtBlanksAndControlCharactersKeepingQuotedBlanks) {
  struct Case { const char* in; List want; };
  const Case cases[] = {
      {"", {}},
      {"  -jp   -hp ", {"-jp", "-hp"}},
      {"a\tb\r\nc", {"a", "b", "c"}},
      {"\"C:\\Program Files\\App\" x", {"C:\\Program Files\\App", "x"}},
      {"pre\"in side\"post", {"prein sidepost"}},
      {"\"\" x", {"", "x"}},
      {"C:\\a-jp\\b", {"C:\\a-jp\\b"}},
      {"\"unterminated quote", {"unterminated quote"}},
      {"安装 目录\\程序", {"安装", "目录\\程序"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_arguments(c.in), c.want) << c.in;
}

TEST(CommandLine, TheProgramPathIsNotAnArgument) {
  EXPECT_EQ(arguments_of_command_line("\"C:\\My Dir\\setup.exe\" test -jp"), " test -jp");
  EXPECT_EQ(arguments_of_command_line("setup.exe -hp"), " -hp");
  EXPECT_EQ(arguments_of_command_line("setup.exe"), "");
  // The program ends at its closing quote, so "x" counts as an argument without a blank before it.
  EXPECT_EQ(split_arguments(arguments_of_command_line("\"C:\\a b\\s.exe\"\"x\"")), (List{"x"}));
}

}  // namespace
}  // namespace qvx
