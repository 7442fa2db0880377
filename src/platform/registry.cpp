/*
 * Reads, writes and deletes registry values and keys, converting GBK names to wide strings on the
 * way in. The typed setters go through set and the typed getters through get, which open the key
 * for that one call and let unique_hkey close it. The getters check the stored type and size where
 * their result depends on it. No state is kept between calls.
 */
#include "platform/registry.h"

#include <cstring>
#include <vector>

#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {
namespace {

// Creating also makes missing parent keys. When both calls fail the handle stays empty, which set
// reports as false.
unique_hkey open_for_write(HKEY root, std::string_view key) {
  unique_hkey k;
  const std::wstring path = widen(key);
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_WRITE, k.put()) == ERROR_SUCCESS) return k;
  RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr);
  return k;
}

bool set(HKEY root, std::string_view key, std::string_view name, DWORD type, const void* data, DWORD size) {
  unique_hkey k = open_for_write(root, key);
  return k && RegSetValueExW(k.get(), widen(name).c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Asks for the size first, then for the data. A value that grows between the two calls fails the
// second one and counts as missing; one that shrinks is cut to its new size below.
std::optional<std::pair<DWORD, Bytes>> get(HKEY root, std::string_view key, std::string_view name, REGSAM view = 0) {
  unique_hkey k;
  if (RegOpenKeyExW(root, widen(key).c_str(), 0, KEY_READ | view, k.put()) != ERROR_SUCCESS) return std::nullopt;
  const std::wstring n = widen(name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  Bytes data(size, '\0');
  if (RegQueryValueExW(k.get(), n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(size);
  return std::make_pair(type, std::move(data));
}

}  // namespace

bool registry_set_text(HKEY root, std::string_view key, std::string_view name, std::string_view value) {
  const std::wstring w = widen(value);
  // The size is in bytes and includes the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  return set(root, key, name, REG_SZ, w.c_str(), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
}

bool registry_set_binary(HKEY root, std::string_view key, std::string_view name, std::string_view bytes) {
  return set(root, key, name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool registry_set_dword(HKEY root, std::string_view key, std::string_view name, std::uint32_t value) {
  return set(root, key, name, REG_DWORD, &value, sizeof value);
}

Text registry_get_text(HKEY root, std::string_view key, std::string_view name, REGSAM view) {
  auto v = get(root, key, name, view);
  if (!v || (v->first != REG_SZ && v->first != REG_EXPAND_SZ)) return {};
  // The division drops an odd last byte. The stored text may end with no terminator or several, so
  // those at the end are stripped afterwards.
  std::wstring w(reinterpret_cast<const wchar_t*>(v->second.data()), v->second.size() / sizeof(wchar_t));
  while (!w.empty() && w.back() == L'\0') w.pop_back();
  return narrow(w);
}

Bytes registry_get_binary(HKEY root, std::string_view key, std::string_view name) {
  auto v = get(root, key, name);
  // The type is not checked: a value of any type comes back as its bytes, and an empty value looks
  // like a missing one.
  return v ? v->second : Bytes();
}

std::optional<std::uint32_t> registry_get_dword(HKEY root, std::string_view key, std::string_view name) {
  auto v = get(root, key, name);
  // The registry does not enforce four bytes for REG_DWORD, so the size is checked before the
  // copy.
  if (!v || v->first != REG_DWORD || v->second.size() != 4) return std::nullopt;
  std::uint32_t d;
  std::memcpy(&d, v->second.data(), 4);
  return d;
}

bool registry_delete_value(HKEY root, std::string_view key, std::string_view name) {
  unique_hkey k;
  if (RegOpenKeyExW(root, widen(key).c_str(), 0, KEY_WRITE, k.put()) != ERROR_SUCCESS) return false;
  return RegDeleteValueW(k.get(), widen(name).c_str()) == ERROR_SUCCESS;
}

bool registry_key_exists(HKEY root, std::string_view key) {
  unique_hkey k;
  return RegOpenKeyExW(root, widen(key).c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
}

bool registry_delete_key(HKEY root, std::string_view key) {
  return RegDeleteKeyW(root, widen(key).c_str()) == ERROR_SUCCESS;
}

bool registry_delete_tree(HKEY root, std::string_view key) {
  unique_hkey k;
  const std::wstring path = widen(key);
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WRITE, k.put()) != ERROR_SUCCESS) return false;
  // Index 0 is read each time because deleting a subkey moves the next one into its place. If a
  // subkey cannot be deleted the loop must stop, or it would meet the same one forever; the final
  // delete then fails, since the key still has a subkey.
  for (;;) {
    // A key name has at most 255 characters, plus the terminator.
    wchar_t name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(k.get(), 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!registry_delete_tree(k.get(), narrow(std::wstring_view(name, len)))) break;
  }
  // A deleted key goes away only when its last handle is closed, so this one is closed first.
  k.reset();
  return RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace qvx
