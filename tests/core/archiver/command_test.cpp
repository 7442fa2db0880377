#include "archiver/command.h"

#include <gtest/gtest.h>

#include "platform/text_convert.h"

namespace qvx::arc {
namespace {

Command parse_ok(std::string_view gbk) {
  Command c;
  EXPECT_EQ(parse_command(gbk_to_utf16(gbk), c), Code::ok) << gbk;
  return c;
}

TEST(Command, InstallerFormWithoutListsAndEmptyPassword) {
  Command c = parse_ok("x  \"C:\\T\\a.7z\" -hide -y \"C:\\T\\x\\\" * -p\"\"");
  EXPECT_FALSE(c.flat);
  EXPECT_EQ(c.archive, u"C:\\T\\a.7z");
  EXPECT_EQ(c.output_dir, u"C:\\T\\x\\");
  EXPECT_EQ(c.includes, std::vector<std::u16string>{u"*"});
  EXPECT_TRUE(c.excludes.empty());
  ASSERT_TRUE(c.password.has_value());
  EXPECT_EQ(*c.password, u"");
}

TEST(Command, InstallerFormWithExclusions) {
  // Every excluded name is also listed as a name, then "*", then the -x! clauses.
  Command c = parse_ok("x  \"C:\\T\\a.7z\" -hide -y \"C:\\T\\x\\\" \"a.txt\" \"b.txt\"  -p\"pw\" * -x!\"a.txt\"  * -x!\"b.txt\" ");
  EXPECT_EQ(c.includes, (std::vector<std::u16string>{u"a.txt", u"b.txt", u"*", u"*"}));
  EXPECT_EQ(c.excludes, (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
  EXPECT_EQ(*c.password, u"pw");
}

TEST(Command, GbkTrailByte5CIsNotABackslash) {
  // 0x95 0x5C is one GBK character whose trail byte is the code of "\\".
  std::string dir = "C:\\\x95\x5C\\";
  Command c = parse_ok("x \"a.7z\" \"" + dir + "\" -p\"\xC3\xDC\xC2\xEB\"");
  std::u16string want = gbk_to_utf16(dir);
  EXPECT_EQ(c.output_dir, want);
  EXPECT_EQ(c.output_dir.size(), 5u);  // C : char \ plus the trailing separator
  EXPECT_EQ(*c.password, u"\u5BC6\u7801");  // 密码: the key is made from UTF-16
}

TEST(Command, QuotesToggleInsideAnArgumentAndOtherSwitches) {
  Command c = parse_ok("e a\"b c\".7z -o\"/out dir\" -x!*.log \"-name\"");
  EXPECT_TRUE(c.flat);
  EXPECT_EQ(c.archive, u"ab c.7z");
  EXPECT_EQ(c.output_dir, u"/out dir");
  EXPECT_EQ(c.excludes, std::vector<std::u16string>{u"*.log"});
  EXPECT_EQ(c.includes, std::vector<std::u16string>{u"-name"});  // quoted: a name, not a switch
  EXPECT_FALSE(c.password.has_value());
}

TEST(Command, RejectsUnknownCommandsSwitchesAndMissingArchive) {
  for (std::string_view bad : {"", "d a.7z", "x a.7z -bogus", "x -y"}) {
    Command c;
    EXPECT_EQ(parse_command(gbk_to_utf16(bad), c), Code::command_name) << bad;
  }
}

}  // namespace
}  // namespace qvx::arc
