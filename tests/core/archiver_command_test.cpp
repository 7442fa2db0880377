#include "core/archiver_command.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(ArchiverCommand, TextsByteForByte) {
  struct Case { const char* archive; const char* out; const char* pw; const char* inc; const char* exc; const char* want; };
  const Case cases[] = {
      {"C:\\T\\a.7z", "C:\\T\\x", "", "", "",
       "x  \"C:\\T\\a.7z\" -hide -y \"C:\\T\\x\\\" * -p\"\""},
      {"C:\\T\\a.7z", "C:\\T\\x\\", "密码", "", "",
       "x  \"C:\\T\\a.7z\" -hide -y \"C:\\T\\x\\\" * -p\"密码\""},
      {"C:\\T\\a.7z", "C:\\T\\x", "", "bin,doc\\a.txt", "",
       "x  \"C:\\T\\a.7z\" -hide -y \"C:\\T\\x\\\" \"bin\" \"doc\\a.txt\"  -p\"\""},
      {"C:\\T\\a.7z", "C:\\T\\x", "pw", "ignored", "a.txt,b.txt",
       "x  \"C:\\T\\a.7z\" -hide -y \"C:\\T\\x\\\" \"a.txt\" \"b.txt\"  -p\"pw\" * -x!\"a.txt\"  * -x!\"b.txt\" "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extract_command_text(c.archive, c.out, c.pw, c.inc, c.exc), c.want);
  }
}

TEST(ArchiverCommand, Percentages) {
  struct Case { std::uint32_t size, written; std::int32_t want; };
  const Case cases[] = {
      {100, 29, 28},  // the double quotient is not exact
      {100, 100, 100},
      {3, 1, 33},
      {0xFFFFFFFFu, 12345, 1234},
      {0, 0, 100},
      {0xFFFFFFFEu, 0xFFFFFFFEu, 100},
      {50, 100, 200},  // more written than the item holds
      {1, 0xFFFFFFFEu, 2147483647},  // beyond an int: the largest one, not an undefined conversion
  };
  for (const auto& c : cases) EXPECT_EQ(progress_percentage(c.size, c.written), c.want) << c.size << "/" << c.written;
}

}  // namespace
}  // namespace qvx
