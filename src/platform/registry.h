// Registry values by GBK key path and name (W functions underneath).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text.h"

namespace qvx {

// Each write opens the key for writing or creates it when it is missing. False on failure.
[[nodiscard]] bool registry_set_text(HKEY root, std::string_view key, std::string_view name, std::string_view value);
[[nodiscard]] bool registry_set_binary(HKEY root, std::string_view key, std::string_view name, std::string_view bytes);
[[nodiscard]] bool registry_set_dword(HKEY root, std::string_view key, std::string_view name, std::uint32_t value);

// A text value (REG_SZ or REG_EXPAND_SZ, unexpanded); empty when missing. `view` may name one
// registry view (KEY_WOW64_64KEY, KEY_WOW64_32KEY); 0 reads the process's own.
Text registry_get_text(HKEY root, std::string_view key, std::string_view name, REGSAM view = 0);
// A value's raw bytes; empty when missing.
Bytes registry_get_binary(HKEY root, std::string_view key, std::string_view name);
std::optional<std::uint32_t> registry_get_dword(HKEY root, std::string_view key, std::string_view name);

// Whether the key exists (and can be opened for reading).
bool registry_key_exists(HKEY root, std::string_view key);

// Deletes one value; true when it existed and is gone.
bool registry_delete_value(HKEY root, std::string_view key, std::string_view name);
// Deletes a key that has no subkeys; true when it is gone.
bool registry_delete_key(HKEY root, std::string_view key);
// Deletes a key with everything below it.
bool registry_delete_tree(HKEY root, std::string_view key);

}  // namespace qvx
