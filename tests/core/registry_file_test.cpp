#include "core/registry_file.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

constexpr char kPlaceholder[] = "%InstallPath%";

TEST(SubstituteInRegistryFile, BackslashesAreEscapedInsideStringsOnly) {
  struct Case {
    const char* value;
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      // string data, a value name, the default value: regedit reads "\\" as one backslash
      {"C:\\Program Files\\X", "\"Dir\"=\"%InstallPath%\"", "\"Dir\"=\"C:\\\\Program Files\\\\X\""},
      {"C:\\P", "\"%InstallPath%\\\\a.exe\"=\"\"", "\"C:\\\\P\\\\a.exe\"=\"\""},
      {"C:\\P", "@=\"\\\"%InstallPath%\\\\app.exe\\\" \\\"%1\\\"\"",
       "@=\"\\\"C:\\\\P\\\\app.exe\\\" \\\"%1\\\"\""},
      // a key line takes the path as it is: there the backslash separates keys
      {"C:\\P", "[HKEY_CURRENT_USER\\Software\\%InstallPath%]", "[HKEY_CURRENT_USER\\Software\\C:\\P]"},
      // after the string has ended, and on the next line, nothing is quoted any more
      {"C:\\P", "\"a\"=\"x\"  ; %InstallPath%\r\n\"b\"=\"%InstallPath%\"",
       "\"a\"=\"x\"  ; C:\\P\r\n\"b\"=\"C:\\\\P\""},
      // an escaped quote does not end the string
      {"C:\\P", "\"a\"=\"say \\\"%InstallPath%\\\"\"", "\"a\"=\"say \\\"C:\\\\P\\\"\""},
      // "俓" is 82 5C in GBK: its trail byte is no backslash, in the value or in the file
      {"C:\\俓", "\"俓\"=\"%InstallPath%\"", "\"俓\"=\"C:\\\\俓\""},
      {"C:\\P", "\"a\"=\"俓\"\r\n\"b\"=\"%InstallPath%\"", "\"a\"=\"俓\"\r\n\"b\"=\"C:\\\\P\""},
      // a double quote in the value cannot end the string early
      {"C:\\a\"b", "\"v\"=\"%InstallPath%\"", "\"v\"=\"C:\\\\a\\\"b\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(substitute_in_registry_file(c.file, kPlaceholder, c.value), c.expected) << c.file;
  }
}

TEST(SubstituteInRegistryFile, AUtf16FileIsLeftAsItIs) {
  // "䤥" (U+4925) is the bytes "%I" in UTF-16LE: a byte search finds the placeholder in these
  // characters, although the text holds none.
  const Bytes chars = Bytes("\x25\x49") + "ns" + "ta" + "ll" + "Pa" + "th" + Bytes("\x25\x00", 2);
  const Bytes file = Bytes("\xFF\xFE") + Bytes("\"\0=\0\"\0", 6) + chars + Bytes("\"\0", 2);
  EXPECT_EQ(substitute_in_registry_file(file, kPlaceholder, "C:\\P"), file);
}

}  // namespace
}  // namespace qvx
