#include "core/shortcut_rules.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(ShortcutOptions, TemplateChoiceReplacesTheTree) {
  const ShortcutOptions tree{1, 1, 1};
  struct Case { const char* choice; ShortcutOptions want; };
  const Case cases[] = {
      {"", {1, 1, 1}},               // no template choice: the tree's checks
      {"1", {1, 0, 0}},              // one part: the others are padded with 0
      {"0$，1$，1", {0, 1, 1}},
      {"1$，1$，1$，1", {1, 1, 1}},  // cut to three
      {"abc$，1x$，", {0, 1, 0}},     // leading digits; none gives 0
      {"1，1，1", {1, 0, 0}},        // a bare full-width comma does not separate
  };
  for (const Case& c : cases) EXPECT_EQ(shortcut_options(c.choice, tree), c.want) << c.choice;
}

TEST(ShortcutLinkPath, OnlyTheThreeFoldersAreGovernedByTheOptions) {
  const ShortcutFolders f{"C:\\Users\\a\\Desktop", "C:\\Users\\a\\Programs\\App",
                          "C:\\Users\\a\\Quick Launch"};
  struct Case { const char* location; ShortcutOptions options; const char* want; };
  const Case cases[] = {
      {"C:\\Users\\a\\Desktop", {0, 1, 1}, ""},
      {"c:\\Users\\a\\Desktop\\", {0, 1, 1}, ""},  // normalised before the comparison
      {"C:\\Users\\a\\Desktop", {1, 0, 0}, "C:\\Users\\a\\Desktop\\App"},
      {"C:\\Users\\a\\Desktop", {2, 1, 1}, ""},    // only exactly 1 allows
      {"C:\\Users\\a\\Programs\\App", {1, 0, 1}, ""},
      {"C:\\Users\\a\\Programs\\App\\", {0, 1, 0}, "C:\\Users\\a\\Programs\\App\\App"},
      {"C:\\Users\\a\\Quick Launch", {1, 1, 0}, ""},
      // other folders are always made, with a single backslash before the name
      {"D:\\Tools", {0, 0, 0}, "D:\\Tools\\App"},
      {"d:\\Tools\\", {0, 0, 0}, "D:\\Tools\\App"},
      // the comparison is exact: another letter case is another folder
      {"C:\\users\\a\\desktop", {0, 0, 0}, "C:\\users\\a\\desktop\\App"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcut_link_path(c.location, "App", f, c.options), c.want) << c.location;
  }
}

TEST(ParseHotkey, ModifiersAndKeys) {
  struct Case { const char* text; std::uint16_t want; };
  const Case cases[] = {
      {"", 0},
      {"Ctrl+Alt+F", 0x0600 | 'F'},
      {"ALT+SHIFT+1", 0x0500 | '1'},
      {"shift+ctrl+alt+ext+z", 0x0F00 | 'Z'},
      {"F5", 0x74},
      {"Ctrl+F12", 0x0200 | 0x7B},
      {"Ctrl+Alt", 0},    // no key
      {"Ctrl+A+B", 0},    // two keys
      {"Ctrl+F25", 0},
      {"Ctrl+Home", 0},   // keys beyond letters, digits and function keys are not offered
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hotkey(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qvx
