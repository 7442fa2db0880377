// Entry-name rules: pattern matching and the safe form of a path.
#include <gtest/gtest.h>

#include "archiver/name_match.h"
#include "archiver/safe_path.h"

namespace qvx::arc {
namespace {

// Cases come in near pairs that pin down one rule: "dir" covers "dir/sub/file" while "di" does not
// match "dir/x", and "*" reaches across "/" while "a.txt" does not match "sub/a.txt". An empty
// pattern does not match "a".
TEST(NameMatch, Table) {
  struct Case {
    std::u16string_view pattern, path;
    bool match;
  };
  const Case cases[] = {
      {u"*", u"a.txt", true},
      {u"*", u"dir/sub/file", true},
      {u"A.TXT", u"a.txt", true},               // case-insensitive
      {u"dir\\sub\\file", u"dir/sub/file", true},  // "\" equals "/"
      {u"dir", u"dir/sub/file", true},          // a directory covers its subtree
      {u"dir/", u"dir/x", true},
      {u"di", u"dir/x", false},                 // whole parts only
      {u"a.txt", u"sub/a.txt", false},          // whole path, not the last part
      {u"*.txt", u"a.txt", true},
      {u"*.txt", u"a.txt.bak", false},
      {u"?.txt", u"ab.txt", false},
      {u"d*/*.c", u"dir/x.c", true},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", true},  // Latin-1 letters fold too
      {u"\u4E2D\u6587", u"\u4E2D\u6587/\u8BF4\u660E.txt", true},
      {u"", u"a", false},
  };
  // The failure message narrows UTF-16 units to char, so names beyond Latin-1 come out garbled
  // there; the comparison itself uses the full strings.
  for (const auto& c : cases) EXPECT_EQ(name_matches(c.pattern, c.path), c.match) << std::string(c.pattern.begin(), c.pattern.end());
}

// Excludes win over includes: "a.txt" stands in both lists and is refused, and excluding "dir"
// also drops "dir/inner.txt".
TEST(NameMatch, IncludesThenExcludes) {
  std::vector<std::u16string> all{u"a.txt", u"*"}, ex{u"a.txt", u"dir"};
  EXPECT_FALSE(name_selected(all, ex, u"a.txt"));
  EXPECT_FALSE(name_selected(all, ex, u"dir/inner.txt"));
  EXPECT_TRUE(name_selected(all, ex, u"b.txt"));
  // An empty include list selects everything, whereas a list that holds just "b.txt" leaves
  // "a.txt" out.
  EXPECT_TRUE(name_selected({}, {}, u"anything"));
  EXPECT_FALSE(name_selected({u"b.txt"}, {}, u"a.txt"));
}

TEST(SafePath, HostileNamesStayBelowTheRoot) {
  struct Case {
    std::u16string_view name;
    std::vector<std::u16string> parts;
  };
  // Roots, drives and ".." are dropped, while bad characters are replaced one for one, so "trail.
  // " becomes "trail__". A drive goes only as a leading part of its own: "C:\x" gives "x", but
  // "a:b" gives "a_b". ".." alone yields no parts at all.
  const Case cases[] = {
      {u"..\\x", {u"x"}},
      {u"../../etc/passwd", {u"etc", u"passwd"}},
      {u"C:\\x", {u"x"}},
      {u"c:/Windows/x", {u"Windows", u"x"}},
      {u"\\\\h\\s\\x", {u"h", u"s", u"x"}},
      {u"\\\\?\\C:\\x", {u"x"}},
      {u"\\\\.\\PhysicalDrive0", {u"PhysicalDrive0"}},
      {u"/abs/x", {u"abs", u"x"}},
      {u"a:b", {u"a_b"}},                     // no alternate data streams
      {u"dir/C:x", {u"dir", u"C_x"}},
      {u"CON", {u"_CON"}},
      {u"sub/nul.txt", {u"sub", u"_nul.txt"}},
      {u"com1", {u"_com1"}},
      {u"com10", {u"com10"}},
      {u"lpt\u00B9", {u"_lpt\u00B9"}},
      {u"a<b>c|d?e*f\"g", {u"a_b_c_d_e_f_g"}},
      {u"tab\there", {u"tab_here"}},
      {u"trail. ", {u"trail__"}},
      {u"./a/./b", {u"a", u"b"}},
      {u"...", {u"___"}},
      {u"..", {}},
      {u"\u4E2D\u6587/\u8BF4\u660E.txt", {u"\u4E2D\u6587", u"\u8BF4\u660E.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_path_parts(c.name), c.parts) << std::string(c.name.begin(), c.name.end());
}

}  // namespace
}  // namespace qvx::arc
