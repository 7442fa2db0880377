/*
 * Pins down the helpers that split, replace, normalise paths, read numbers and compare without
 * case, each through fixed inputs and exact results. Several inputs hold double-byte characters,
 * because a search by single bytes would give other answers there. The tests share no state.
 */
#include "core/text.h"

#include "core/config_limits.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

using List = std::vector<Text>;

// Empty pieces at the front and in the middle are kept, so a piece's index still matches its place
// in the list; empty input gives no pieces at all.
TEST(Split, DropsOnlyTheEmptyPieceAfterTheLastSeparator) {
  struct Case { const char* s; const char* sep; List want; };
  const Case cases[] = {
      {"真，假，真", "，", {"真", "假", "真"}},
      {"a,b,", ",", {"a", "b"}},
      {",a,,b", ",", {"", "a", "", "b"}},
      {"a\r\nb\r\n", "\r\n", {"a", "b"}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"真,假", "，", {"真,假"}},  // an ASCII comma does not separate full-width-comma lists
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.s, c.sep), c.want) << c.s;
}

TEST(ReplaceAll, LeftToRightWithoutOverlap) {
  EXPECT_EQ(replace_all("aaaa", "aa", "b"), "bb");
  // The search goes on behind each match: the first two letters become b and the single a left
  // over stays.
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replace_all("%P%x%P%", "%P%", "C:\\A"), "C:\\AxC:\\A");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
  // Inserted text is not searched again, so a value that contains its own placeholder could not
  // loop.
  EXPECT_EQ(replace_all("x%ProductName%", "%ProductName%", "%Version%"), "x%Version%");
}

TEST(GbkWalk, TrailByte5CIsNotABackslash) {
  // "表" is B1 ED and "\x95\x5C" is a character whose trail byte is the backslash byte.
  const Text dir = "C:\\a\x95\x5C";
  EXPECT_FALSE(ends_with_char(dir, '\\'));
  EXPECT_EQ(normalise_path(dir), dir);
  EXPECT_EQ(split_chars("C:\\\x95\x5C\\b", '\\'), (List{"C:", "\x95\x5C", "b"}));
  // Bytes 1 and 3 are both 0x5C; a plain byte search would return 3, the middle of the last
  // character.
  EXPECT_EQ(rfind_char("a\\\x95\x5C", '\\'), 1u);
}

TEST(NormalisePath, FirstLetterUpperAndOneBackslashRemoved) {
  struct Case { const char* in; const char* want; };
  const Case cases[] = {
      {"c:\\program files\\app\\", "C:\\program files\\app"},
      {"C:\\", "C:"},
      {"d:\\x\\\\", "D:\\x\\"},
      {"", ""},
      {"\\", ""},
      {"\\\\host\\s", "\\\\host\\s"},
      {"安装\\", "安装"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_path(c.in), c.want) << c.in;
}

TEST(LeadingInt, DigitsSignAndGarbage) {
  EXPECT_EQ(leading_int("12"), 12);
  EXPECT_EQ(leading_int("-5"), -5);
  EXPECT_EQ(leading_int("7abc"), 7);
  EXPECT_EQ(leading_int("abc"), 0);
  EXPECT_EQ(leading_int(""), 0);
  // 4294967295 is 2^32 - 1, which wraps to -1 in a 32-bit int.
  EXPECT_EQ(leading_int("4294967295"), -1);
}

// The limit must apply before any wrap: 4294967295 read by leading_int is -1, which would clamp to
// 0 instead of 10000.
TEST(CappedCount, ReadsLikeLeadingIntWithinZeroToTenThousand) {
  const std::pair<const char*, int> cases[] = {
      {"12", 12},        {" 7abc", 7},      {"+3", 3},         {"abc", 0},
      {"", 0},           {"-5", 0},         {"10000", 10000},  {"10001", 10000},
      {"99999999", 10000}, {"4294967295", 10000}, {"4294977296", 10000},  // never wraps to a small count
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(capped_count(text), want) << text;
}

TEST(CaseInsensitive, AsciiOnly) {
  EXPECT_TRUE(iequals_ascii("App.LNK", "app.lnk"));
  EXPECT_EQ(ifind_ascii("C:\\x\\App.LNK", ".lnk"), 8u);
  EXPECT_FALSE(iequals_ascii("配置", "配置x"));
}

}  // namespace
}  // namespace qvx
