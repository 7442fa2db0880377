// The canonical drive form and the containment test that every deletion of the uninstaller
// goes through: the hostile forms a record can hold, each with what it must become.
#include "core/contained_path.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

struct CanonicalCase {
  const char* path;
  const char* canonical;  // "" = refused
};

TEST(ContainedPath, CanonicalDrivePathResolvesOrRefuses) {
  const CanonicalCase cases[] = {
      {"C:\\Program Files\\示例软件\\a.txt", "C:\\Program Files\\示例软件\\a.txt"},
      {"c:\\App\\", "C:\\App"},
      {"C:\\", "C:\\"},
      {"C:/App/sub\\a.txt", "C:\\App\\sub\\a.txt"},
      {"C:\\App\\\\.\\sub\\.\\a.txt", "C:\\App\\sub\\a.txt"},
      {"C:\\Program Files\\示例软件\\..\\..\\Windows\\win.ini", "C:\\Windows\\win.ini"},
      {"C:\\App/x/../../Windows", "C:\\Windows"},
      {"C:\\App\\..", "C:\\"},
      {"C:\\App. \\a.txt..", "C:\\App\\a.txt"},
      // A trail byte 0x5C is part of its character, not a separator.
      {"C:\\\x81\x5c\\a", "C:\\\x81\x5c\\a"},
      // Refused: relative and drive-relative forms, UNC and device namespaces.
      {"", ""},
      {"App\\a.txt", ""},
      {"\\Windows\\win.ini", ""},
      {"C:Windows", ""},
      {"\\\\server\\share\\a", ""},
      {"//server/share/a", ""},
      {"\\\\?\\C:\\Windows", ""},
      {"\\\\.\\C:", ""},
      {"\\\\.\\PhysicalDrive0", ""},
      // ".." above the root, streams, wildcards, devices, parts that trim to nothing.
      {"C:\\..\\Windows", ""},
      {"C:\\App\\..\\..\\Windows", ""},
      {"C:\\App\\a.txt:secret", ""},
      {"C:\\App\\a.txt::$DATA", ""},
      {"C:\\App\\*.*", ""},
      {"C:\\App\\a?.txt", ""},
      {"C:\\App\\con", ""},
      {"C:\\App\\NUL.txt", ""},
      {"C:\\App\\com1.log", ""},
      {"C:\\App\\LPT9", ""},
      {"C:\\App\\CONOUT$", ""},
      {"C:\\App\\...\\a", ""},
      {"C:\\App\\ \\a", ""},
      {"C:\\App\\a\x01", ""},
      // A lead byte with nothing behind it is half a character: as an install folder it would
      // take the separator of every path built on it as its trail byte.
      {"C:\\App\\a\xa3", ""},
      // Nor is a lead byte before a byte that cannot follow one: whether a dot or blank behind it
      // still ends the name is the system's undocumented choice.
      {"C:\\App\\a\x97.\\b", ""},
      {"C:\\App\\a\x97 ", ""},
      {"C:\\App\\a\x81\x7f", ""},
  };
  for (const CanonicalCase& c : cases) EXPECT_EQ(canonical_drive_path(c.path), c.canonical) << c.path;
  // Names that only look like devices are ordinary names.
  for (const char* p : {"C:\\App\\console.txt", "C:\\App\\COM10", "C:\\App\\com0", "C:\\App\\nul_", "C:\\App\\LPT"}) {
    EXPECT_EQ(canonical_drive_path(p), p);
  }
}

struct InsideCase {
  const char* path;
  const char* root;
  bool inside;
};

TEST(ContainedPath, InsideOnlyBelowTheRootOnAPartBoundary) {
  const InsideCase cases[] = {
      {"C:\\App\\a.txt", "C:\\App", true},
      {"C:\\app\\SUB\\a.txt", "C:\\APP", true},
      {"C:\\App", "C:\\App", false},       // the root itself is not inside
      {"C:\\AppData\\a", "C:\\App", false},  // a longer name is another folder
      {"C:\\Ap", "C:\\App", false},
      {"D:\\App\\a", "C:\\App", false},
      {"C:\\Windows", "C:\\", true},
      {"C:\\", "C:\\", false},
      {"", "C:\\App", false},
      {"C:\\App\\a", "", false},
      // Letters of double-byte characters are never folded: 0x81 0x41 and 0x81 0x61 differ.
      {"C:\\\x81\x61\\a", "C:\\\x81\x41", false},
      {"C:\\\x81\x41\\a", "C:\\\x81\x41", true},
  };
  for (const InsideCase& c : cases) EXPECT_EQ(is_inside(c.path, c.root), c.inside) << c.path << " in " << c.root;
}

TEST(ContainedPath, LinkFileNames) {
  for (const char* p : {"C:\\Desk\\App.lnk", "C:\\Desk\\App.LNK", "C:\\Desk\\示例.lnk"}) EXPECT_TRUE(is_link_file_name(p)) << p;
  for (const char* p : {"C:\\Desk\\.lnk", "C:\\Desk\\App.lnk.exe", "C:\\Windows\\System32\\drivers\\etc\\hosts", "C:\\Desk\\lnk"}) {
    EXPECT_FALSE(is_link_file_name(p)) << p;
  }
}

}  // namespace
}  // namespace qvx
