/*
 * Pins down the exact command text built for an extraction, the percentage computed from progress
 * counts, and the failures parsed out of an archiver's output text. The three functions are tested
 * independently, with fixed inputs and no shared state.
 */
#include "core/archiver_command.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(ArchiverCommand, TextsByteForByte) {
  struct Case { const char* archive; const char* out; const char* pw; const char* inc; const char* exc; const char* want; };
  // The output folder ends in one backslash whether or not it was given with one. A non-empty
  // exclude list displaces the include list, so "ignored" does not appear in the last text.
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
  // Fractions are cut off, not rounded: 29 / 100.0 * 100 falls just below 29 and gives 28. A size
  // of zero counts as complete, and 0xFFFFFFFF is not used as a divisor: 12345 written gives 1234.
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

TEST(ArchiverCommand, FailedFilesFromTheOutputText) {
  // Of seven lines three count: the heading, a non-hex code, a negative number and a line without
  // a path are skipped, while the last line needs no line break.
  const auto failures = parse_archiver_output(
      "Error 0x8013\r\n8013 32 C:\\P\\程序.exe\r\n800C 0 C:\\P\\a b.txt\r\n"
      "801x 5 C:\\bad-code\r\n8013 -1 C:\\bad-number\r\n8013 5\r\n8013 112 C:\\P\\last");
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].code, 0x8013);
  EXPECT_EQ(failures[0].system_error, 32u);
  EXPECT_EQ(failures[0].path, "C:\\P\\程序.exe");
  EXPECT_EQ(failures[1].code, 0x800C);
  EXPECT_EQ(failures[1].path, "C:\\P\\a b.txt");  // blanks stay in the path
  EXPECT_EQ(failures[2].system_error, 112u);
  EXPECT_TRUE(parse_archiver_output("OK").empty());
  EXPECT_TRUE(parse_archiver_output("").empty());
}

}  // namespace
}  // namespace qvx
