// Our INI engine and Windows' own profile functions must agree on the files the program reads.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/ini.h"
#include "platform/files.h"

namespace qvx {
namespace {

// Writes each sample to a temporary file, then compares what the ini functions find in the bytes
// with what the Windows profile functions read from the file. The expected values are thus
// whatever the system answers, not constants. A missing key and an empty value both read as empty
// text here, so the comparison does not tell them apart.
Text system_value(const Text& path, const Text& section, const Text& key) {
  char buf[ini::kValueBufferSize];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf, path.c_str());
  return buf;
}

std::vector<Text> system_sections(const Text& path) {
  std::vector<char> buf(ini::kSectionNamesBufferSize);
  DWORD n = GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), path.c_str());
  std::vector<Text> out;
  // The buffer holds names that each end in a null: for "a" and "b", n is 4 and i goes 0, 2, 4,
  // then stops.
  for (DWORD i = 0; i < n;) {
    Text name(buf.data() + i);
    if (name.empty()) break;
    i += static_cast<DWORD>(name.size()) + 1;
    out.push_back(name);
  }
  return out;
}

struct Query { const char* section; const char* key; };

void expect_agreement(const Bytes& content, std::initializer_list<Query> queries) {
  // The profile functions look for a bare file name in the Windows folder, so the path must be
  // full.
  const Text path = temp_dir() + "qvx_ini_agreement.ini";
  ASSERT_TRUE(write_file(path, content));
  for (const Query& q : queries) {
    EXPECT_EQ(ini::get_value(content, q.section, q.key), system_value(path, q.section, q.key))
        << "[" << q.section << "] " << q.key;
  }
  EXPECT_EQ(ini::section_names(content), system_sections(path));
  delete_file(path);
}

TEST(IniAgreesWithWindows, ChineseNamesBlanksAndQuotes) {
  expect_agreement(
      "[Zorv软件安装配置]\r\n"
      "Zorv软件名称=示例软件\r\n"
      "  软件版本 =  1.0  \r\n"
      "safe=\"带引号的值\"\r\n"
      "single='x'\r\n"
      "half=\"open\r\n"
      "empty=\r\n"
      "\r\n"
      "[界面_可视]\r\n"
      "选择组件可视=真\r\n",
      {{"Zorv软件安装配置", "Zorv软件名称"}, {"zorv软件安装配置", "ZORV软件名称"},
       {"Zorv软件安装配置", "软件版本"}, {"Zorv软件安装配置", "safe"},
       {"Zorv软件安装配置", "single"}, {"Zorv软件安装配置", "half"},
       {"Zorv软件安装配置", "empty"}, {"Zorv软件安装配置", "missing"},
       {"界面_可视", "选择组件可视"}, {"界面_可视", "浏览目录可视"}, {"nosuch", "k"}});
}

TEST(IniAgreesWithWindows, DuplicateSectionsAndKeys) {
  // The key "only" stands just in the later [A], so its query shows whether a lookup goes past the
  // first section of that name.
  expect_agreement(
      "[a]\r\nk=first\r\nk=second\r\n[b]\r\nx=1\r\n[A]\r\nk=third\r\nonly=here\r\n",
      {{"a", "k"}, {"A", "only"}, {"b", "x"}});
}

TEST(IniAgreesWithWindows, KeyedRecordsBetweenLines) {
  // The literal is split after \x01 because the C that follows would be read as another hex digit.
  const Bytes record = Bytes("卸载路径\x01") + "C:\\P\\a.txt\r\nC:\\P\\uninst.exe" + "卸载路径end";
  expect_agreement(
      "[软件卸载配置]\r\n软件名称=示例\r\n卸载路径=C:\\P\r\n" + record +
          "\r\n[卸载时运行命令]\r\n欲运行的次数=2\r\n是否外部运行1=真\r\n",
      {{"软件卸载配置", "软件名称"}, {"软件卸载配置", "卸载路径"},
       {"卸载时运行命令", "欲运行的次数"}, {"卸载时运行命令", "是否外部运行1"}});
}

TEST(IniAgreesWithWindows, VariableSectionsInFileOrder) {
  expect_agreement(
      "[%ProductName%]\n数据=\n[%Foo%]\n数据=bar\n[%资源%]\n数据=#资源数据_1\n",
      {{"%Foo%", "数据"}, {"%资源%", "数据"}, {"%ProductName%", "数据"}});
}

}  // namespace
}  // namespace qvx
