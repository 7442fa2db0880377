#include "core/version_resource.h"

#include <gtest/gtest.h>

#include "platform/text_convert.h"

namespace qvx {
namespace {

std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16; }

Bytes compile(const VersionTexts& t) {
  return compile_version_script(fill_version_script(t), [](std::string_view s) { return gbk_to_utf16(s); });
}

// Walks the pieces as a reader of the resource would, collecting "key wLength/wValueLength".
void walk(const Bytes& b, std::size_t at, std::size_t end, std::vector<std::string>& seen) {
  while (at + 6 <= end) {
    const std::uint16_t len = u16(b, at), value_len = u16(b, at + 2);
    std::string key;
    std::size_t p = at + 6;
    for (; u16(b, p) != 0; p += 2) key.push_back(static_cast<char>(b[p]));
    p += 2;
    p = (p + 3) & ~std::size_t{3};
    seen.push_back(key + " " + std::to_string(len) + "/" + std::to_string(value_len));
    if (key == "StringFileInfo" || key == "080404B0" || key == "VarFileInfo") walk(b, p, at + len, seen);
    at = (at + len + 3) & ~std::size_t{3};
  }
}

TEST(VersionResource, TheWorkedExampleOfTheUninstaller) {
  const Bytes r = compile({"卸载程序", "示例", "", "", "卸载程序", "", "示例", ""});
  ASSERT_EQ(r.size(), 556u);
  EXPECT_EQ(u16(r, 0), 556);
  EXPECT_EQ(u16(r, 2), 52);
  EXPECT_EQ(u16(r, 4), 0);
  // Fixed information behind "VS_VERSION_INFO" (32 bytes) and 2 bytes of padding.
  const std::size_t fi = 6 + 32 + 2;
  const std::uint32_t want[13] = {0xFEEF04BD, 1, 0x00000001, 0x03F207E4, 0x00000001, 0x03F207E4,
                                  0x3F, 0, 0x00040004, 1, 0, 0, 0};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(u32(r, fi + 4 * i), want[i]) << "field " << i;

  std::vector<std::string> seen;
  walk(r, fi + 52, r.size(), seen);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "StringFileInfo 396/0", "080404B0 360/0", "CompanyName 44/6", "FileDescription 48/4",
                      "FileVersion 36/2", "InternalName 36/2", "LegalCopyright 48/6",
                      "OriginalFilename 44/2", "ProductName 40/4", "ProductVersion 40/2",
                      "VarFileInfo 68/0", "Translation 36/4"}));
  EXPECT_EQ(r.substr(r.size() - 4), Bytes("\x04\x08\xB0\x04"));
}

TEST(VersionResource, PlaceholdersAreReplacedInTheirOrder) {
  // A text holding a later placeholder is changed by that later replacement.
  const Text script = fill_version_script({"卸载程序", "含版权字样", "", "", "卸载程序", "", "P", ""});
  EXPECT_NE(script.find("VALUE \"FileDescription\", \"含卸载程序字样\""), Text::npos);
  // With every placeholder put back, the template is its 537 bytes of GBK text.
  const Text empty = fill_version_script({"公司", "描述", "文件版本", "内部名称", "版权", "源文件名", "产品名称", "产品版本"});
  EXPECT_EQ(empty.size(), 537u);
}

TEST(VersionResource, ValuePaddingAndQuotes) {
  // A value whose UTF-16 form with its NUL fills a multiple of 4 bytes gets no padding: "ab" + NUL
  // is 6 bytes and pads to 8; "abc" + NUL is 8 bytes exactly.
  struct Case { const char* line; std::uint16_t len, value_len; };
  const Case cases[] = {
      {"VALUE \"K\", \"\"", 6 + 4 + 2 + 4, 2},
      {"VALUE \"K\", \"abc\"", 6 + 4 + 2 + 8, 4},
      {"VALUE \"K\", \"a\"b\"", 6 + 4 + 2 + 8, 4},  // the value runs to the last quote: a"b
  };
  for (const auto& c : cases) {
    const Text script = Text("1 VERSIONINFO\r\n{\r\n") + c.line + "\r\n}\r\n";
    const Bytes r = compile_version_script(script, [](std::string_view s) { return gbk_to_utf16(s); });
    ASSERT_GT(r.size(), 92u) << c.line;
    EXPECT_EQ(u16(r, 92), c.len) << c.line;
    EXPECT_EQ(u16(r, 94), c.value_len) << c.line;
  }
}

TEST(VersionResource, ANulInANameEndsTheKey) {
  // The rest of the name must not become bytes a reader takes for the next piece, and the key
  // as written decides how its value is written.
  const char raw[] =
      "1 VERSIONINFO\r\n{\r\n"
      "BLOCK \"StringFileInfo\0junk\"\r\n{\r\nVALUE \"K\0ey\", \"v\"\r\n}\r\n"
      "BLOCK \"VarFileInfo\"\r\n{\r\nVALUE \"Translation\0x\", 0x0804 0x04B0\r\n}\r\n}\r\n";
  const Bytes r = compile_version_script(Text(raw, sizeof raw - 1), [](std::string_view s) { return gbk_to_utf16(s); });
  ASSERT_EQ(r.size(), 92u + 52u + 68u);
  std::vector<std::string> seen;
  walk(r, 92, r.size(), seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"StringFileInfo 52/0", "K 16/2", "VarFileInfo 68/0", "Translation 36/4"}));
  EXPECT_EQ(r.substr(r.size() - 4), Bytes("\x04\x08\xB0\x04"));
}

TEST(VersionResource, TextsTooLongFor16BitLengthsAreCutToACommonLength) {
  // Configured texts may be up to 10,239 bytes each; the whole resource must still fit.
  const Bytes r = compile({Text(20000, 'a'), "示例", Text(30000, 'b'), "", "卸载程序", "", "", ""});
  ASSERT_LE(r.size(), 0xFFFFu);
  EXPECT_EQ(u16(r, 0), r.size());
  std::vector<std::string> seen;
  walk(r, 92, r.size(), seen);
  ASSERT_EQ(seen.size(), 12u);
  const std::string company = seen[2], file_version = seen[4];
  EXPECT_EQ(company.substr(0, 12), "CompanyName ");
  EXPECT_EQ(file_version.substr(file_version.find('/')), company.substr(company.find('/')));
  EXPECT_EQ(seen[3], "FileDescription 48/4");  // short texts stay whole
  EXPECT_EQ(seen[6], "LegalCopyright 48/6");
  EXPECT_EQ(seen[11], "Translation 36/4");
  // The cut is the longest that fits: one more unit in each cut value (with its padding, 4 bytes
  // at most) would not.
  EXPECT_GT(r.size() + 2 * 4, 0xFFFFu);
}

TEST(VersionResource, DeepNestingDoesNotExhaustTheStack) {
  Text script = "1 VERSIONINFO\r\n{\r\n";
  for (int i = 0; i < 200000; ++i) script += "BLOCK\r\n";
  // 200,000 empty blocks need 1.6 MB: more than 16-bit lengths can describe.
  EXPECT_EQ(compile_version_script(script, [](std::string_view s) { return gbk_to_utf16(s); }), "");
  // Blocks left open at the end of the script close there.
  const Bytes r = compile_version_script("{\r\nBLOCK \"a\"\r\nBLOCK \"b\"\r\n", [](std::string_view) { return std::u16string(); });
  ASSERT_EQ(r.size(), 92u + 24u);
  EXPECT_EQ(u16(r, 92), 24);
  EXPECT_EQ(u16(r, 104), 12);
}

TEST(VersionResource, HeaderNumbers) {
  struct Case { const char* line; std::size_t field; std::uint32_t want; };
  const Case cases[] = {
      {"FILEVERSION 1,2,3", 2, 0},        // three numbers leave the version 0
      {"FILEVERSION 1,2,3,4,5", 2, 0x00010002},
      {"FILEOS 0X10", 8, 0},              // a capital X is no hex prefix
      {"FILEOS 0x10", 8, 16},
      {"FILETYPE -0x1", 9, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    const Bytes r = compile_version_script(Text(c.line) + "\r\n{\r\n}\r\n", [](std::string_view) { return std::u16string(); });
    EXPECT_EQ(u32(r, 40 + 4 * c.field), c.want) << c.line;
  }
  EXPECT_EQ(read_hex("ff"), 255);
  EXPECT_EQ(read_hex("zz"), 0);
}

}  // namespace
}  // namespace qvx
