#include "platform/text_convert.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(TextConvert, GbkAndUtf16RoundTrip) {
  const std::string gbk = "安装 C:\\程序\\a.txt";
  const std::u16string w = gbk_to_utf16(gbk);
  EXPECT_EQ(w, u"\u5B89\u88C5 C:\\\u7A0B\u5E8F\\a.txt");
  EXPECT_EQ(utf16_to_gbk(w), gbk);
  EXPECT_EQ(utf16_to_gbk(u"x\u0E01\U0001F600y"), "x???y");  // no GBK form: one ? per UTF-16 unit
}

TEST(TextConvert, Utf8ToGbkNamesTheFault) {
  std::string out = "unchanged";
  EXPECT_TRUE(utf8_to_gbk("\xE5\xAE\x89\xE8\xA3\x85", out));  // 安装 in UTF-8
  EXPECT_EQ(out, "安装");
  std::size_t at = 99;
  out = "unchanged";
  EXPECT_FALSE(utf8_to_gbk("ab\xF0\x9F\x98\x80", out, &at));  // an emoji has no GBK form
  EXPECT_EQ(at, 2u);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(gbk_to_utf8("安装"), "\xE5\xAE\x89\xE8\xA3\x85");
}

}  // namespace
}  // namespace qvx
