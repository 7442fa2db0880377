#include "core/registry_path.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(SplitRegistryPath, RootKeyAndValueName) {
  struct Case {
    const char* path;
    const char* name;
    int root;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\X", "N", 3, "Software\\X", "N"},
      {"HKEY_CURRENT_USER\\Software\\X\\", "N", 3, "Software\\X", "N"},
      // an empty name is the key's default value, with or without the trailing backslash
      {"HKEY_CURRENT_USER\\Software\\X", "", 3, "Software\\X", ""},
      {"HKEY_CURRENT_USER\\Software\\X\\", "", 3, "Software\\X", ""},
      {"HKEY_CLASSES_ROOT\\.qvx", "", 1, ".qvx", ""},
      {"HKEY_CURRENT_CONFIG\\Software", "a", 2, "Software", "a"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B", "值", 4, "SOFTWARE\\A\\B", "值"},
      {"HKEY_USERS\\.DEFAULT\\X", "v", 5, ".DEFAULT\\X", "v"},
      // short or lower-case root names are no root: the caller writes under HKEY_CURRENT_USER
      {"HKLM\\Software\\X", "N", -1, "Software\\X", "N"},
      {"hkey_local_machine\\Software", "N", -1, "Software", "N"},
      // a name with backslashes: the last one separates key and value
      {"HKEY_CURRENT_USER\\Software", "a\\b", 3, "Software\\a", "b"},
      // the trail byte 0x5C of a double-byte character is not a backslash
      {"HKEY_CURRENT_USER\\Software\\\x95\x5C", "N", 3, "Software\\\x95\x5C", "N"},
      {"HKEY_CURRENT_USER\\Software\\\x95\x5C", "", 3, "Software\\\x95\x5C", ""},
      // the root key itself
      {"HKEY_CURRENT_USER\\", "N", 3, "", "N"},
  };
  for (const Case& c : cases) {
    const RegistryTarget t = split_registry_path(c.path, c.name);
    EXPECT_EQ(t.root_index, c.root) << c.path;
    EXPECT_TRUE(t.has_subkey) << c.path;
    EXPECT_EQ(t.key, c.key) << c.path << " | " << c.name;
    EXPECT_EQ(t.value_name, c.value) << c.path << " | " << c.name;
  }
}

TEST(SplitRegistryPath, FullValuePathJoinsWithOneBackslash) {
  EXPECT_EQ(full_value_path("HKEY_CURRENT_USER\\A", "n"), "A\\n");
  EXPECT_EQ(full_value_path("HKEY_CURRENT_USER\\A\\", "n"), "A\\n");
  EXPECT_EQ(full_value_path("HKEY_CURRENT_USER\\A", ""), "A\\");
  EXPECT_EQ(full_value_path("HKEY_CURRENT_USER\\A\\", ""), "A\\");
}

TEST(SplitRegistryPath, PathWithoutBackslashHasNoSubkey) {
  EXPECT_FALSE(split_registry_path("HKEY_CURRENT_USER", "N").has_subkey);
  EXPECT_FALSE(split_registry_path("", "").has_subkey);
}

}  // namespace
}  // namespace qvx
