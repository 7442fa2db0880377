// The configuration authoring helpers and the configuration folder as the builder packs it. The
// files they write are read back here with the core readers the installer uses.
#include <gtest/gtest.h>

#include "core/compressed_data.h"
#include "core/ini.h"
#include "core/keyed_records.h"
#include "core/md5_text.h"
#include "mksetup/config_files.h"
#include "mksetup/dll_calls.h"
#include "mksetup/package.h"
#include "mksetup/progress.h"
#include "mksetup/readme_record.h"
#include "mksetup/registry_entries.h"
#include "tool_test_support.h"

namespace qvx::mksetup {
namespace {

using namespace qvx::tool_test;

// ---- registry ------------------------------------------------------------------------------

TEST(RegistryEntries, EveryTypeReadsBackAsTheInstallerReadsIt) {
  // The list names assoc.reg by a relative path, and the folder passed as the third argument is
  // where registry_records looks for it, so the file must exist before the list is built.
  ScratchDir dir;
  write_file(dir / "assoc.reg", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.qvx]\r\n@=\"%InstallPath%\\\\app.exe\"\r\n");
  // Fields are separated by tabs: path, name, type, data, remove flag. The list mixes in what the
  // parser must tolerate: a comment, a blank line, a line ending in CRLF, short and long root
  // names, a lower-case type, and a file entry with neither path nor name. It is UTF-8, while the
  // plain literals compared further down are GBK, so the comparisons cover the conversion too.
  const std::string list = U8(
      "# path\tname\ttype\tdata\tremove\n"
      "HKEY_CURRENT_USER\\Software\\演示\tInstallDir\tREG_SZ\t%InstallPath%\\bin\tyes\n"
      "\n"
      "HKLM\\Software\\演示\tCount\tREG_DWORD\t12\t否\n"
      "HKCU\\Software\\演示\t\tREG_SZ\t默认值\t真\r\n"
      "HKEY_USERS\\.DEFAULT\\X\tBlob\tREG_BINARY\t01 02,ff\tno\n"
      "\t\tfile\tassoc.reg\tno\n"
      "HKCU\\Software\\演示\tMask\treg_dword\t0xFFFFFFFF\tno\n");
  // "否" is not a remove flag: the fourth line must fail first; fix it and build again.
  auto bad = registry_records(list, "entries.txt", dir.path().string());
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("entries.txt:4: remove must be yes or no"), std::string::npos)
      << bad.error().message;

  // Lengths are in bytes, so the size to replace must come from the UTF-8 form of the flag, not
  // from a count of characters. The bad flag occurs once in the list, which makes the first match
  // the right one.
  std::string fixed = list;
  fixed.replace(fixed.find(U8("否")), U8("否").size(), U8("假"));
  auto records = registry_records(fixed, "entries.txt", dir.path().string());
  ASSERT_TRUE(records) << records.error().message;
  // The records go through compression and back before they are searched, so the expectations hold
  // for what can be unpacked again and not just for the helper's direct output.
  const Bytes db = decompress_data(compress_data(*records));
  // The fallback text keeps a record that is absent apart from one that is present but empty. The
  // checks on REGname3 and REGpath5 depend on that difference.
  auto rec = [&](std::string_view name) { return find_record(db, name).value_or("<missing>"); };
  EXPECT_EQ(rec("num"), "6");
  EXPECT_EQ(rec("REGpath1"), "HKEY_CURRENT_USER\\Software\\演示");
  EXPECT_EQ(rec("REGname1"), "InstallDir");
  EXPECT_EQ(rec("REGtype1"), "REG_SZ");
  EXPECT_EQ(rec("REGdata1"), "%InstallPath%\\bin");
  // Both spellings of the flag end up as one pair of words: yes is stored as 真 here, and the
  // literal 假 on the Count line is stored unchanged.
  EXPECT_EQ(rec("REGoff1"), "真");
  // Short root names are written out: the installer knows only the full ones.
  EXPECT_EQ(rec("REGpath2"), "HKEY_LOCAL_MACHINE\\Software\\演示");
  EXPECT_EQ(rec("REGtype2"), "REG_DWORD");
  EXPECT_EQ(rec("REGdata2"), "12");
  EXPECT_EQ(rec("REGoff2"), "假");
  // An empty name (the default value) is no record at all, which reads as empty.
  EXPECT_EQ(rec("REGname3"), "<missing>");
  EXPECT_EQ(rec("REGdata3"), "默认值");
  // Spaces and commas both separate the hex bytes, and lower-case digits are accepted: "01 02,ff"
  // becomes three raw bytes. The length is given explicitly so that the comparison covers exactly
  // those three.
  EXPECT_EQ(rec("REGdata4"), Bytes("\x01\x02\xFF", 3));
  EXPECT_EQ(rec("REGtype5"), "file");
  // A file entry stores the contents of the .reg file and not its name, so the file is not needed
  // once the records are built.
  EXPECT_EQ(rec("REGdata5"), read_file(dir / "assoc.reg"));
  EXPECT_EQ(rec("REGpath5"), "<missing>");
  // The installer keeps the low 32 bits of the decimal text.
  EXPECT_EQ(leading_int(rec("REGdata6")), -1);
}

TEST(RegistryEntries, ErrorsNameTheLine) {
  ScratchDir dir;
  struct Case {
    std::string line;
    std::string message;
  };
  // Limits worth keeping: 4294967296 is 2^32, one more than a DWORD can hold, and a lone "0" is
  // not a binary byte, which takes two digits. In 2:28 a tab counts as one column: the path fills
  // columns 1 to 15, the name is at 17, the type at 19 to 24, the data start at 26, and the
  // character after "v " is the 28th.
  const Case cases[] = {
      {"HKCU\\Software\\X\tn\tREG_SZ\tv", "entries.txt:2: expected 5 fields"},
      {"HKCU\\Software\\X\tn\tREG_QWORD\t1\tno", "entries.txt:2: type must be REG_SZ"},
      {"HKCU\\Software\\X\tn\tREG_DWORD\t12a\tno", "entries.txt:2: REG_DWORD data must be"},
      {"HKCU\\Software\\X\tn\tREG_DWORD\t4294967296\tno", "entries.txt:2: REG_DWORD data must be"},
      {"HKCU\\Software\\X\tn\tREG_BINARY\t0g\tno", "entries.txt:2: REG_BINARY data must be"},
      {"HKCU\\Software\\X\tn\tREG_BINARY\t0 1\tno", "entries.txt:2: REG_BINARY data must be"},
      {"Software\\X\tn\tREG_SZ\tv\tno", "entries.txt:2: the path must be a root key"},
      {"HKCU\tn\tREG_SZ\tv\tno", "entries.txt:2: the path must be a root key"},
      {"\t\tfile\tmissing.reg\tno", "entries.txt:2: cannot read"},
      {"HKCU\\Software\\X\tn\tREG_SZ\tv \xF0\x9F\x98\x80\tno", "entries.txt:2:28: character U+1F600"},
      // Data that hold another record's marker would be misread; the helper says so.
      {"HKCU\\Software\\X\tn\tREG_SZ\tREGoff1\x01\tno", "entry 1: its texts contain"},
  };
  for (const Case& c : cases) {
    auto r = registry_records("# comment\n" + c.line + "\n", "entries.txt", dir.path().string());
    // An ASSERT leaves the whole test at the first line that is wrongly accepted, because there is
    // no error to read from a success. The EXPECT below it lets the remaining cases run.
    ASSERT_FALSE(r) << c.line;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.line << " -> " << r.error().message;
  }
}

// ---- DLL calls -----------------------------------------------------------------------------

TEST(DllCalls, BothFilesReadBackAsTheInstallerReadsThem) {
  ScratchDir dir;
  const std::string image = read_file(fixture("stub32_tk5.exe"));
  write_file(dir / U8("插件/helper.dll"), image);
  // The second DLL differs from the first by its last four bytes, so the test notices if the two
  // images are swapped or if one is stored twice.
  write_file(dir / "other.dll", image + "tail");
  // A call line gives the moment, the file and the function; the arg lines below it belong to that
  // call and give type, name and value. The value runs to the end of the line, so the tab in
  // "raw\ttext" is part of it. Type names may be the short English ones or the stored form, such
  // as 整数型.
  const std::string list = U8(
      "# the wizard's plug-in\n"
      "call\tsetup\t插件/helper.dll\tInit\n"
      "arg\ttext\t标题\t%ProductName% 安装\n"
      "arg\tbytes\t\traw\ttext\n"
      "arg\t整数型\tcount\t-5\n"
      "arg\ttext\tempty\t\n"
      "call\tuninstall\tother.dll\tCleanUp\n");
  auto files = dll_call_files(list, "calls.txt", dir.path().string());
  ASSERT_TRUE(files) << files.error().message;

  // Both files are cut at the same marker and matched by position: piece 0 of each describes the
  // Init call and piece 1 the CleanUp call. The file with the images is compressed, the one with
  // the call texts is not.
  const std::vector<Text> db = split(decompress_data(files->db), "ZorvDLL分割标记");
  const std::vector<Text> ini = split(files->ini, "ZorvDLL分割标记");
  ASSERT_EQ(db.size(), 2u);
  ASSERT_EQ(ini.size(), 2u);
  // The image starts right after the 12 characters of "DLLparam_end" and runs to the end of the
  // piece. Comparing the whole remainder also catches stray bytes behind the image.
  EXPECT_EQ(db[0].substr(db[0].find("DLLparam_end") + 12), image);
  EXPECT_EQ(db[1].substr(db[1].find("DLLparam_end") + 12), image + "tail");

  // The moment is stored as a digit: 0 for setup, and 1 for uninstall as the second call shows.
  EXPECT_EQ(bytes_between(ini[0], "DLLmd", "DLLmd_end"), "0");
  EXPECT_EQ(bytes_between(ini[0], "DLLname", "DLLname_end"), "Init");
  // Arguments are joined by a line break and "DLL标记$", and each one reads name, "$参数，", type,
  // "$参数，", value. With no name the two dollar signs meet, hence "DLL标记$$参数". An empty value
  // leaves the text ending in the separator, and %ProductName% is stored unexpanded.
  EXPECT_EQ(bytes_between(ini[0], "DLLparam", "DLLparam_end"),
            "标题$参数，文本型$参数，%ProductName% 安装"
            "\r\nDLL标记$$参数，字节集$参数，raw\ttext"
            "\r\nDLL标记$count$参数，整数型$参数，-5"
            "\r\nDLL标记$empty$参数，文本型$参数，");
  EXPECT_EQ(bytes_between(ini[1], "DLLmd", "DLLmd_end"), "1");
  EXPECT_EQ(bytes_between(ini[1], "DLLname", "DLLname_end"), "CleanUp");
  EXPECT_EQ(bytes_between(ini[1], "DLLparam", "DLLparam_end"), "");
}

TEST(DllCalls, ErrorsNameTheLine) {
  ScratchDir dir;
  write_file(dir / "a.dll", read_file(fixture("stub32_tk5.exe")));
  write_file(dir / "text.dll", "not a program");
  std::string sixteen = "call\tsetup\ta.dll\tF\n";
  for (int i = 0; i < 16; ++i) sixteen += "arg\tint\t\t" + std::to_string(i) + "\n";
  struct Case {
    std::string list;
    std::string message;
  };
  // The last case puts the separator "$参数，" inside a value, which would split into extra fields
  // when read back, so such a value is refused and not escaped. A list with no calls is an error
  // too, and names the file without a line.
  const Case cases[] = {
      {"arg\tint\tx\t1\n", "calls.txt:1: an arg line needs a call line above it"},
      {"call\tlater\ta.dll\tF\n", "calls.txt:1: moment must be setup or uninstall"},
      {"call\tsetup\tmissing.dll\tF\n", "calls.txt:1: cannot read"},
      {"call\tsetup\ttext.dll\tF\n", "calls.txt:1: " + (dir / "text.dll") + " is not a Windows DLL"},
      {"call\tsetup\ta.dll\tF\narg\tint\tx\tfive\n", "calls.txt:2: an int value must be"},
      {"call\tsetup\ta.dll\tF\narg\tfloat\tx\t1\n", "calls.txt:2: type must be text, bytes or int"},
      {sixteen, "calls.txt:17: a call takes at most 15 arguments"},
      {"# nothing\n", "calls.txt: no call lines"},
      {U8("call\tsetup\ta.dll\tF\narg\ttext\tx\ta$参数，b\n"), "would misread it"},
  };
  for (const Case& c : cases) {
    auto r = dll_call_files(c.list, "calls.txt", dir.path().string());
    ASSERT_FALSE(r) << c.list;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.list << " -> " << r.error().message;
  }
}

// ---- readme ----------------------------------------------------------------------------------

TEST(Readme, RecordIsAddedReplacedAndRemovedLeavingTheRestAlone) {
  // The last line has no line break and the last section is the main one: the record must not
  // glue onto the last value, and the text's lines must not become keys of that section.
  const Bytes ini = "[Zorv软件安装配置]\r\nZorv软件名称=演示\r\n软件版本=1.0";
  auto added = with_readme(ini, U8("许可协议\n安装模式=后台安装\n"), Encoding::gbk, "readme.txt");
  ASSERT_TRUE(added) << added.error().message;
  // The UTF-8 text with bare line feeds is stored as GBK with CRLF, matching the ini it is added
  // to.
  EXPECT_EQ(find_record(*added, kReadmeRecord), "许可协议\r\n安装模式=后台安装\r\n");
  EXPECT_EQ(ini::get_value(*added, kMainSection, "软件版本"), "1.0");
  // The licence text holds a line that looks like a setting. An empty result shows that the ini
  // reader does not take it for a key of the main section, although the record follows that
  // section.
  EXPECT_EQ(ini::get_value(*added, kMainSection, "安装模式"), "");
  EXPECT_EQ(added->substr(0, ini.size()), ini);

  auto replaced = with_readme(*added, "v2\r\n", Encoding::gbk, "readme.txt");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(find_record(*replaced, kReadmeRecord), "v2\r\n");
  Bytes expected = *added;
  // The expected file is the earlier one with just the body of the record exchanged, so the
  // markers and all bytes around them must stay as they were.
  expected.replace(expected.find("许可协议"), Bytes("许可协议\r\n安装模式=后台安装\r\n").size(), "v2\r\n");
  EXPECT_EQ(*replaced, expected);

  // An empty text removes the record altogether; it does not leave an empty one behind.
  auto removed = with_readme(*replaced, "", Encoding::gbk, "readme.txt");
  ASSERT_TRUE(removed);
  EXPECT_EQ(find_record(*removed, kReadmeRecord), std::nullopt);
}

TEST(Readme, AUtf8DataIniGetsAUtf8RecordThatTheBuildConverts) {
  const std::string ini = U8("[Zorv软件安装配置]\r\nZorv软件名称=演示\r\n");
  auto added = with_readme(ini, U8("第一行\r\n"), Encoding::utf8, "readme.txt");
  ASSERT_TRUE(added);
  // The record is added in the encoding of the ini, and gbk() then converts the whole file at
  // once. Mixing encodings would break one half or the other.
  EXPECT_EQ(find_record(gbk(*added), kReadmeRecord), "第一行\r\n");

  // A character with no GBK form is refused when the text is added, even though the ini is still
  // UTF-8. The position counts within the readme text, not within the ini.
  auto no_gbk = with_readme(ini, "ok\n\xF0\x9F\x98\x80\n", Encoding::utf8, "readme.txt");
  ASSERT_FALSE(no_gbk);
  EXPECT_NE(no_gbk.error().message.find("readme.txt:2:1: character U+1F600"), std::string::npos);
}

// ---- the configuration folder --------------------------------------------------------------

TEST(ConfigFiles, TextFilesAreConvertedAndEverythingElseKept) {
  ScratchDir dir;
  // The explicit length of 8 keeps the NUL byte and what follows it; built from a bare literal,
  // the string would end after two bytes.
  const std::string binary("\xFF\xFE\x00\x01 raw", 8);
  write_file(dir / "data.ini", "\xEF\xBB\xBF" + U8("[Zorv软件安装配置]\r\nZorv软件名称=演示\r\n"));
  write_file(dir / "GUItext.ini", U8("欢迎\x01文本欢迎end"));
  write_file(dir / "var_data.ini", binary);
  write_file(dir / U8("界面图片.jpg"), binary);
  auto files = load_configuration(dir.path().string(), Encoding::utf8);
  ASSERT_TRUE(files) << files.error().message;
  ASSERT_EQ(files->size(), 4u);
  // The byte order mark is gone and the text is GBK. A mark left in front would put three bytes
  // before the first section header.
  EXPECT_EQ(data_ini(*files).content, "[Zorv软件安装配置]\r\nZorv软件名称=演示\r\n");
  for (const ConfigFile& f : *files) {
    if (f.name == "GUItext.ini") {
      EXPECT_EQ(f.content, "欢迎\x01文本欢迎end");
    } else if (f.name == "var_data.ini" || f.name == U8("界面图片.jpg")) {
      // Having the .ini extension does not make a file text: var_data.ini must come through
      // untouched, just like the picture.
      EXPECT_EQ(f.content, binary);
    }
  }

  // Taken as GBK, the same folder is packed byte for byte.
  auto as_is = load_configuration(dir.path().string(), Encoding::gbk);
  ASSERT_TRUE(as_is);
  EXPECT_EQ(data_ini(*as_is).content, read_file(dir / "data.ini"));
}

TEST(ConfigFiles, FoldersThatCannotBePackedAreRefused) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
  };
  // The third case is GBK text in a folder declared as UTF-8: 0xB0 cannot begin a UTF-8 character.
  // The last case needs a scratch folder on a case-sensitive file system, where both spellings can
  // exist side by side.
  const Case cases[] = {
      {{{"GUItext.ini", "x"}}, "has no data.ini"},
      {{{"data.ini", "[a]\nb=\xF0\x9F\x98\x80\n"}}, "data.ini:2:3: character U+1F600"},
      {{{"data.ini", "[a]\n\xB0\xB2\n"}}, "data.ini:2:1: byte 0xB0 is not UTF-8"},
      {{{"data.ini", ""}, {"sub/x.jpg", ""}}, "holds a folder"},
      {{{"data.ini", ""}, {"DATA.INI", ""}}, "one file on Windows"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const auto& [name, content] : c.files) write_file(dir / name, content);
    auto r = load_configuration(dir.path().string(), Encoding::utf8);
    ASSERT_FALSE(r) << c.message;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
  }
}

TEST(ConfigFiles, TheBuilderOwnsTheVolumeAndPasswordKeys) {
  // The second section is there to show that new keys go into the main section and leave what
  // follows it intact.
  const Bytes ini = "[Zorv软件安装配置]\r\nZorv软件名称=演示\r\n[界面_可视]\r\n选择组件可视=真\r\n";
  const auto get = [](const Bytes& f, std::string_view key) { return ini::get_value(f, kMainSection, key); };

  auto plain = settle_data_ini(ini, {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, ini);

  auto volumes = settle_data_ini(ini, {4096, std::nullopt});
  ASSERT_TRUE(volumes);
  EXPECT_EQ(get(*volumes, kVolumeSizeKey), "4096");
  EXPECT_EQ(ini::get_value(*volumes, "界面_可视", "选择组件可视"), "真");

  // A volume size left in the folder would send the installer looking for volumes.
  auto cleared = settle_data_ini(*volumes, {});
  ASSERT_TRUE(cleared);
  EXPECT_EQ(get(*cleared, kVolumeSizeKey), "");

  // This ini has no Zorv软件名称 line, unlike the one above, and the same settings are now refused.
  auto no_name = settle_data_ini("[Zorv软件安装配置]\r\n软件版本=1\r\n", {4096, std::nullopt});
  ASSERT_FALSE(no_name);

  auto with_password = settle_data_ini(ini, {std::nullopt, Text("密码")});
  ASSERT_TRUE(with_password);
  EXPECT_EQ(get(*with_password, kArchivePasswordKey), "密码");

  // An install password the user types must be the payload password, or nothing opens.
  const Bytes asks_right = ini::set_value(ini, kMainSection, kInstallPasswordKey, md5_text("密码"));
  auto right = settle_data_ini(asks_right, {std::nullopt, Text("密码")});
  ASSERT_TRUE(right);
  // The user will type the password, and its digest matches, so the password itself is not written
  // into the ini. Without an install password, as in the case before, it has to be stored.
  EXPECT_EQ(get(*right, kArchivePasswordKey), "");
  const Bytes asks_wrong = ini::set_value(ini, kMainSection, kInstallPasswordKey, md5_text("other"));
  EXPECT_FALSE(settle_data_ini(asks_wrong, {std::nullopt, Text("密码")}));
}

// ---- limits of the package -----------------------------------------------------------------

TEST(PackageLimits, VolumesAndSize) {
  // The count is the size divided by the volume size, rounded up: 1000 fits one volume of 1000,
  // while 1001 needs two. At most 999 volumes are allowed, so 1000 bytes in volumes of 1 are
  // refused, as is a volume size of 0.
  EXPECT_EQ(volume_count(1000, 1000), 1u);
  EXPECT_EQ(volume_count(1001, 1000), 2u);
  EXPECT_EQ(volume_count(32, 1000), 1u);
  EXPECT_EQ(volume_count(999, 1), 999u);
  EXPECT_FALSE(volume_count(1000, 1));
  EXPECT_FALSE(volume_count(1000, 0));
  EXPECT_EQ(volume_count(kMaxVolumeSize * 3, kMaxVolumeSize), 3u);
  EXPECT_FALSE(volume_count(100, kMaxVolumeSize + 1));
  // A 5 GiB payload cannot travel inside the program file.
  EXPECT_TRUE(check_package_size(kMaxPackageSize));
  auto big = check_package_size(5ull << 30);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().message.find("--volume-size"), std::string::npos);
}

TEST(Progress, SevenZipPercentagesAcrossChunks) {
  // The carry keeps the unfinished end of a chunk between calls, so one string must serve the
  // whole stream in order. The first chunk ends in " 4" and reports 0; the next begins with "2%",
  // which completes 42. Numbers without a percent sign, such as "0M" or "3 +", are ignored, and of
  // several percentages in one chunk the last wins.
  std::string carry;
  EXPECT_EQ(latest_percent(carry, "  0M Scan\b\b\b\b\b\b\b\b\b  0%\b\b\b\b    \b\b\b\b 4"), 0);
  EXPECT_EQ(latest_percent(carry, "2% 3 + sub/b.txt\b\b\b"), 42);
  EXPECT_EQ(latest_percent(carry, "no number here"), std::nullopt);
  EXPECT_EQ(latest_percent(carry, " 99% 7\b\b\b100%"), 100);
}

}  // namespace
}  // namespace qvx::mksetup
