// Reading one text value of the registry by GBK names.
#pragma once

#include <windows.h>

#include <string_view>

#include "core/text.h"

namespace qvx {

// The text (REG_SZ or REG_EXPAND_SZ, unexpanded) of value under root\subkey; the empty text
// when the key or value is missing or holds another type.
Text read_registry_text(HKEY root, std::string_view subkey, std::string_view value);

}  // namespace qvx
