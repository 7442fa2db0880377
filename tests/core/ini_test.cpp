/*
 * Checks reading and writing of INI text held in memory as bytes. get_value answers one lookup
 * straight from the text, while Table parses the text once and must then give the same answers for
 * many lookups. set_value returns the changed text, which can be passed to the next call. Such a
 * file may also carry keyed records behind its INI lines, so the write tests check that these come
 * through byte for byte.
 */
#include "core/ini.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/keyed_records.h"

namespace qvx::ini {
namespace {

// The last heading differs from the first only in letter case, so a lookup that ignores case
// matches both, and the first one must answer.
const Bytes kDataIni =
    "[Zorv软件安装配置]\r\n"
    "Zorv软件名称=示例软件\r\n"
    "  软件版本 =  1.0  \r\n"
    "safe=\"quoted value\"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "\r\n"
    "[界面_可视]\r\n"
    "选择组件可视=真\r\n"
    "[zorv软件安装配置]\r\n"
    "Zorv软件名称=second section is never read\r\n";

TEST(IniGet, ProfileSemantics) {
  struct Case { const char* section; const char* key; const char* want; };
  const Case cases[] = {
      {"Zorv软件安装配置", "Zorv软件名称", "示例软件"},
      {"ZORV软件安装配置", "zorv软件名称", "示例软件"},  // ASCII letters without regard to case
      {" Zorv软件安装配置 ", " 软件版本", "1.0"},
      {"Zorv软件安装配置", "safe", "quoted value"},
      {"Zorv软件安装配置", "single", "x"},
      {"Zorv软件安装配置", "half", "\"open"},
      {"Zorv软件安装配置", "empty", ""},
      {"Zorv软件安装配置", "noequals", ""},
      {"Zorv软件安装配置", "missing", ""},
      {"界面_可视", "选择组件可视", "真"},
      {"no such section", "k", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(get_value(kDataIni, c.section, c.key), c.want) << c.key;
}

TEST(IniTable, AnswersAsTheFileDoesForEveryLookup) {
  // The first of two keys of one name answers, also when it has no "=": the profile reader
  // stops at the first line whose name matches.
  const Table table(kDataIni + "[dup]\r\nk\r\nk=later\r\nj=1\r\nj=2\r\n");
  EXPECT_EQ(table.get("zorv软件安装配置", "Zorv软件名称"), "示例软件");
  EXPECT_EQ(table.get("Zorv软件安装配置", "safe"), "quoted value");
  EXPECT_EQ(table.get("界面_可视", "选择组件可视"), "真");
  EXPECT_EQ(table.get("dup", "k"), "");
  EXPECT_EQ(table.get("dup", "j"), "1");
  EXPECT_EQ(table.get("no such section", "k"), "");
  EXPECT_EQ(Table().get("a", "b"), "");
}

TEST(IniTable, TenThousandNumberedEntriesAreLookedUpWithoutReparsing) {
  Bytes file = "[新建快捷方式参数]\r\n";
  for (int i = 1; i <= 10000; ++i) {
    for (const char* key : {"参数快捷方式名", "参数文件名", "参数命令行", "参数生成位置", "参数是否卸载", "快捷方式图标",
                            "快捷方式描述"}) {
      file += key + dec(i) + "=" + key + "值" + dec(i) + "\r\n";
    }
  }
  // The clock starts before the table is built, so the limit below covers the parsing as well as
  // the lookups.
  const std::clock_t start = std::clock();
  const Table table(file);
  for (int i = 1; i <= 10000; ++i) {
    ASSERT_EQ(table.get("新建快捷方式参数", "参数文件名" + dec(i)), "参数文件名值" + dec(i));
    ASSERT_EQ(table.get("新建快捷方式参数", "快捷方式描述" + dec(i)), "快捷方式描述值" + dec(i));
  }
  // Parsing the 1.4 MB file for each of these 20,000 lookups took minutes.
  EXPECT_LT(std::clock() - start, 5 * CLOCKS_PER_SEC);
}

TEST(IniGet, ValuesAreCutToTheBufferWithoutSplittingACharacter) {
  const Bytes file = "[s]\r\nk=" + Bytes(10300, 'a') + "\r\nc=中中中\r\n";
  EXPECT_EQ(get_value(file, "s", "k").size(), 10239u);
  // Each of these characters takes two bytes. A size of 6 leaves 5 for text besides the
  // terminator, room for two characters and half of a third, which is dropped; 7 holds all three.
  EXPECT_EQ(get_value(file, "s", "c", 6), "中中");
  EXPECT_EQ(get_value(file, "s", "c", 7), "中中中");
}

TEST(IniGet, SectionNames) {
  EXPECT_EQ(section_names(kDataIni),
            (std::vector<Text>{"Zorv软件安装配置", "界面_可视", "zorv软件安装配置"}));
  EXPECT_EQ(section_names("[%ProductName%]\n数据=x\n[%Version%]\n数据=y"),
            (std::vector<Text>{"%ProductName%", "%Version%"}));
  // The name that no longer fits is left out as a whole; it does not come back shortened to b.
  EXPECT_EQ(section_names("[a]\n[bb]\n", 5), (std::vector<Text>{"a"}));
  EXPECT_TRUE(section_names("").empty());
}

TEST(IniGet, ABracketTrailByteDoesNotCloseTheSectionName) {
  // 0x5D (']') as the trail byte of a double-byte character inside the name.
  const Bytes name = "A\x81\x5D" "B";
  // A plain byte search for the closing bracket would stop inside the character and return only A
  // and 0x81 as the name.
  EXPECT_EQ(section_names("[" + name + "]\r\nk=v\r\n"), (std::vector<Text>{name}));
  EXPECT_EQ(get_value("[" + name + "]\r\nk=v\r\n", name, "k"), "v");
}

TEST(IniSet, ReplacesInsertsAndAppendsKeepingEveryOtherByte) {
  // The record's value spans three lines, and its name is also an INI key in the same file. The
  // two are told apart by the byte after the name: an equals sign for the key, 0x01 for the
  // record.
  const Bytes records = replace_or_append_record("", "卸载路径", "C:\\P\\a.txt\r\nC:\\P\\uninst.ini\r\nC:\\P\\uninst.exe").buffer;
  Bytes file = "[软件卸载配置]\r\n软件名称=A\r\n卸载路径=C:\\P\r\n" + records;

  Bytes replaced = set_value(file, "软件卸载配置", "软件名称", "B");
  EXPECT_EQ(replaced, "[软件卸载配置]\r\n软件名称=B\r\n卸载路径=C:\\P\r\n" + records);

  Bytes inserted = set_value(file, "软件卸载配置", "软件版本", "1.0");
  // The record's lines count as lines of the section: the new key goes behind the record, which
  // stays whole.
  EXPECT_EQ(inserted, file + "\r\n软件版本=1.0");
  EXPECT_EQ(find_record(inserted, "卸载路径"), find_record(file, "卸载路径"));
  EXPECT_EQ(get_value(inserted, "软件卸载配置", "软件版本"), "1.0");

  Bytes appended = set_value(file, "卸载时运行命令", "欲运行的次数", "0");
  EXPECT_EQ(appended.substr(0, file.size()), file);
  EXPECT_EQ(get_value(appended, "卸载时运行命令", "欲运行的次数"), "0");
  EXPECT_EQ(find_record(appended, "卸载路径"), find_record(file, "卸载路径"));
  EXPECT_EQ(get_value(appended, "软件卸载配置", "卸载路径"), "C:\\P");
}

TEST(IniSet, CreatesAFileFromNothing) {
  Bytes f = set_value("", "软件卸载配置", "软件名称", "示例");
  f = set_value(f, "软件卸载配置", "软件版本", "2");
  EXPECT_EQ(f, "[软件卸载配置]\r\n软件名称=示例\r\n软件版本=2\r\n");
}

}  // namespace
}  // namespace qvx::ini
