// Registry entries written from registry_data and read back with the registry API.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/keyed_records.h"
#include "install/registry_entries.h"
#include "platform/files.h"
#include "platform/text_convert.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using test::ScratchDir;

struct Entry {
  Text path;
  Text type;
  Bytes data;
  Text off;
  Text name;
};

// registry_data as the package builder stores it: plain keyed records.
Bytes registry_data(const std::vector<Entry>& entries) {
  Bytes b = "QVXREG";
  auto add = [&](const Text& name, std::string_view value) {
    b = replace_or_append_record(b, name, value).buffer;
  };
  add("num", dec(static_cast<std::int64_t>(entries.size())));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Text n = dec(static_cast<std::int64_t>(i + 1));
    add("REGpath" + n, entries[i].path);
    add("REGtype" + n, entries[i].type);
    add("REGdata" + n, entries[i].data);
    add("REGoff" + n, entries[i].off);
    add("REGname" + n, entries[i].name);
  }
  return b;
}

struct RegValue {
  bool found = false;
  DWORD type = 0;
  Bytes data;
};

RegValue read_value(HKEY root, const Text& key, const Text& name) {
  RegValue v;
  unique_hkey h;
  if (RegOpenKeyExW(root, widen(key).c_str(), 0, KEY_READ, h.put()) != ERROR_SUCCESS) return v;
  DWORD size = 0;
  const std::wstring wname = widen(name);
  if (RegQueryValueExW(h.get(), wname.c_str(), nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS) {
    return v;
  }
  v.data.resize(size);
  if (RegQueryValueExW(h.get(), wname.c_str(), nullptr, &v.type,
                       reinterpret_cast<BYTE*>(v.data.data()), &size) != ERROR_SUCCESS) {
    return v;
  }
  v.data.resize(size);
  v.found = true;
  return v;
}

// A REG_SZ value as GBK text (without its terminating zero).
Text text_of(const RegValue& v) {
  std::wstring w(reinterpret_cast<const wchar_t*>(v.data.data()), v.data.size() / sizeof(wchar_t));
  while (!w.empty() && w.back() == L'\0') w.pop_back();
  return narrow(w);
}

DWORD dword_of(const RegValue& v) {
  DWORD d = 0;
  if (v.data.size() == sizeof d) std::memcpy(&d, v.data.data(), sizeof d);
  return d;
}

// The names of the files directly in a directory.
std::vector<Text> files_in(const Text& dir) {
  std::vector<Text> names;
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW(widen(dir + "*").c_str(), &fd));
  if (!find) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(narrow(fd.cFileName));
  } while (FindNextFileW(find.get(), &fd));
  return names;
}

constexpr const char* kTestKey = "Software\\QvxInstallTest";

class RegistryEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, widen(kTestKey).c_str());
    s.install_dir = install.path();
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, widen(kTestKey).c_str()); }

  ScratchDir install{"qvx_registry 安装"};
  SetupState s;
};

TEST_F(RegistryEntriesTest, ValuesOfEveryTypeAndTheRemovalList) {
  const Text base = Text("HKEY_CURRENT_USER\\") + kTestKey;
  s.registry_data = registry_data({
      {base + "\\Values", "REG_DWORD", "12", "真", "N"},
      {base + "\\Values", "REG_SZ", "%InstallPath%\\bin", "假", "路径"},
      {base + "\\Values", "REG_SZ", "默认值", "真", ""},  // the key's default value
      {base + "\\Values\\", "REG_BINARY", Bytes("\x00\x01\xFF", 3), "", "bin"},
      {base + "\\Values", "REG_SZ", Bytes("ab\0cd", 5), "", "cut"},  // up to the first zero byte
      {base + "\\Values", "REG_DWORD", "-2", "", "negative"},
      // A type this program does not know writes nothing, even after a DWORD entry, but is still
      // listed for removal.
      {base + "\\Values", "REG_QWORD", "5", "真", "q"},
      // The short form is no root name: the value goes under HKEY_CURRENT_USER.
      {"HKLM\\" + Text(kTestKey) + "\\Short", "REG_SZ", "s", "真", "v"},
      {base + "\\中文键", "REG_SZ", "中文值", "", "中文名"},
  });
  const Bytes record = Bytes("卸载路径\x01") + "C:\\P\\a.txt\r\n" + "卸载路径end";
  const Bytes before = "[软件卸载配置]\r\n软件名称=示例\r\n" + record;
  ASSERT_TRUE(write_file(install / "uninst.ini", before));

  write_registry_entries(s);

  const Text values = Text(kTestKey) + "\\Values";
  const RegValue dword = read_value(HKEY_CURRENT_USER, values, "N");
  ASSERT_TRUE(dword.found);
  EXPECT_EQ(dword.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(dword_of(dword), 12u);
  const RegValue path = read_value(HKEY_CURRENT_USER, values, "路径");
  EXPECT_EQ(path.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text_of(path), install.path() + "\\bin");
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, values, "")), "默认值");
  const RegValue bin = read_value(HKEY_CURRENT_USER, values, "bin");
  EXPECT_EQ(bin.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(bin.data, Bytes("\x00\x01\xFF", 3));
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, values, "cut")), "ab");
  EXPECT_EQ(dword_of(read_value(HKEY_CURRENT_USER, values, "negative")), 0xFFFFFFFEu);
  EXPECT_FALSE(read_value(HKEY_CURRENT_USER, values, "q").found);
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, Text(kTestKey) + "\\Short", "v")), "s");
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, Text(kTestKey) + "\\中文键", "中文名")), "中文值");

  // The placeholder is replaced in registry_data itself.
  EXPECT_EQ(s.registry_data.find("%InstallPath%"), Bytes::npos);
  EXPECT_NE(s.registry_data.find(install.path() + "\\bin"), Bytes::npos);

  const Bytes after = read_file(install / "uninst.ini");
  EXPECT_EQ(find_record(after, "卸载注册表"),
            base + "\\Values\\N\r\n" + base + "\\Values\\\r\n" + base + "\\Values\\q\r\n" +
                "HKLM\\" + kTestKey + "\\Short\\v\r\n");
  EXPECT_TRUE(after.starts_with(before));
}

TEST_F(RegistryEntriesTest, RegistryFilesAreImportedEachFromItsOwnFile) {
  const Text key = Text("HKEY_CURRENT_USER\\") + kTestKey + "\\File";
  auto reg_file = [&](const Text& value_line) {
    return "REGEDIT4\r\n\r\n[" + key + "]\r\n" + value_line + "\r\n\r\n";
  };
  s.registry_data = registry_data({
      {"", "file", reg_file("\"甲\"=\"中文值\""), "", ""},
      {"", "file", reg_file("\"乙\"=dword:0000002a"), "", ""},
  });
  ASSERT_TRUE(write_file(install / "uninst.ini", ""));
  const std::vector<Text> temp_before = files_in(temp_dir());

  write_registry_entries(s);

  // Each import has ended when the call returns, and the second did not replace the first one's
  // file while it was being read.
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, Text(kTestKey) + "\\File", "甲")), "中文值");
  EXPECT_EQ(dword_of(read_value(HKEY_CURRENT_USER, Text(kTestKey) + "\\File", "乙")), 42u);
  // Each import's file is removed once the import has ended.
  EXPECT_EQ(files_in(temp_dir()), temp_before);
  // Nothing marked: the record holds the stored form of an empty value.
  EXPECT_EQ(find_record(read_file(install / "uninst.ini"), "卸载注册表"), Bytes(kEmptyRecordValue));
}

TEST_F(RegistryEntriesTest, TheInstallFolderInARegistryFileReadsBackAsItsPath) {
  // "俓" ends in the byte 5C, which is no backslash.
  ScratchDir folder("qvx_registry 俓");
  s.install_dir = folder.path();
  ASSERT_TRUE(write_file(folder / "uninst.ini", ""));
  const Text key = Text("HKEY_CURRENT_USER\\") + kTestKey + "\\File";
  const Bytes ansi = "REGEDIT4\r\n\r\n[" + key + "]\r\n\"Dir\"=\"%InstallPath%\"\r\n" +
                     "\"Exe\"=\"\\\"%InstallPath%\\\\app.exe\\\" \\\"%1\\\"\"\r\n\r\n";
  // A UTF-16 file is imported as written. Its value holds characters whose bytes read
  // "%InstallPath%" ("䤥" is 25 49): they are text, not the placeholder.
  const std::wstring look_alike = {0x4925, 0x736E, 0x6174, 0x6C6C, 0x6150, 0x6874, L'%'};
  const std::wstring unicode = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[" + widen(key) +
                               L"]\r\n\"Look\"=\"" + look_alike + L"\"\r\n\r\n";
  s.registry_data = registry_data({
      {"", "file", ansi, "", ""},
      {"", "file", Bytes(reinterpret_cast<const char*>(unicode.data()), unicode.size() * sizeof(wchar_t)), "", ""},
  });

  write_registry_entries(s);

  const Text values = Text(kTestKey) + "\\File";
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, values, "Dir")), folder.path());
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, values, "Exe")), "\"" + folder.path() + "\\app.exe\" \"%1\"");
  const RegValue look = read_value(HKEY_CURRENT_USER, values, "Look");
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(look.data.data()), look.data.size() / sizeof(wchar_t)),
            look_alike + L'\0');
}

TEST_F(RegistryEntriesTest, EmptyRegistryDataWritesNothing) {
  const Bytes before = "[软件卸载配置]\r\n软件名称=示例\r\n";
  ASSERT_TRUE(write_file(install / "uninst.ini", before));
  write_registry_entries(s);
  EXPECT_EQ(read_file(install / "uninst.ini"), before);
}

TEST_F(RegistryEntriesTest, AnEntryCountBeyondAnyFileIsCapped) {
  // One entry under a count of a hundred million: the loop used to run the count as written.
  const Text path = Text("HKEY_CURRENT_USER\\") + kTestKey;
  s.registry_data = replace_all(registry_data({{path, "REG_SZ", "x", "真", "v"}}), "num\x01" "1numend",
                                "num\x01" "99999999numend");
  const DWORD start = GetTickCount();
  write_registry_entries(s);
  EXPECT_LT(GetTickCount() - start, 20000u);
  EXPECT_EQ(text_of(read_value(HKEY_CURRENT_USER, kTestKey, "v")), "x");
  // The entries that do not exist write nothing and list nothing.
  EXPECT_EQ(find_record(read_file(install / "uninst.ini"), "卸载注册表"), path + "\\v\r\n");
}

TEST_F(RegistryEntriesTest, MissingUninstIniGetsOnlyTheRecord) {
  const Text path = Text("HKEY_CURRENT_USER\\") + kTestKey;
  s.registry_data = registry_data({{path, "REG_SZ", "x", "真", "v"}});
  write_registry_entries(s);
  EXPECT_EQ(read_file(install / "uninst.ini"), Bytes("卸载注册表\x01") + path + "\\v\r\n卸载注册表end");
}

}  // namespace
}  // namespace qvx
