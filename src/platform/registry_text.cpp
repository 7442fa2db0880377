/*
 * Reads one text value in two steps, type and size first and then the data, and returns it as GBK
 * without trailing terminators.
 */
#include "platform/registry_text.h"

#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {

Text read_registry_text(HKEY root, std::string_view subkey, std::string_view value) {
  unique_hkey key;
  if (RegOpenKeyExW(root, widen(subkey).c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return {};
  }
  const std::wstring name = widen(value);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  // The spare character leaves room for an odd size: 5 bytes give 2 + 1 characters, a buffer of 6
  // bytes.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &got) != ERROR_SUCCESS) {
    return {};
  }
  data.resize(got / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return narrow(data);
}

}  // namespace qvx
