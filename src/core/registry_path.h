// Registry paths as the package configuration and the uninstall record write them: a root key
// name, "\", the sub-key path, and a value name (empty for the key's default value).
#pragma once

#include <array>
#include <string_view>

#include "core/text.h"

namespace qvx {

// The root key names in the order they are tried; a path's root index is its position here
// (1 to 5).
inline constexpr std::array<std::string_view, 5> kRegistryRootNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
    "HKEY_USERS"};
inline constexpr int kRootCurrentUser = 3;

struct RegistryTarget {
  int root_index = -1;   // 1 to 5, or -1 when the path begins with no root name (letter case counts)
  bool has_subkey = false;  // false: the path holds no "\" at all
  Text key;              // the sub-key path under the root
  Text value_name;       // empty: the key's default value
};

// The full value path: the text after the first "\" of path, joined to name by one "\" (none
// when the sub-key path already ends with one). A result ending in "\" names the default value.
Text full_value_path(std::string_view path, std::string_view name);

// Where a value of path and name goes: the root, and the full value path split at its last "\"
// into key and value name. Backslashes are found by characters, never inside a double-byte one.
RegistryTarget split_registry_path(std::string_view path, std::string_view name);

// The root index alone (1 to 5, or -1).
int registry_root_index(std::string_view path);

}  // namespace qvx
