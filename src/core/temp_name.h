#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/text.h"

namespace qvx {

// A fresh temporary name: lower-case hexadecimal of (tick count + the process's counter), then
// ".tmp", increased by one while `taken` says a file or directory of that name exists. The name
// is only chosen, not created. The counter advances so two calls in one tick differ.
Text fresh_temp_name(std::uint32_t tick_count, const std::function<bool(std::string_view)>& taken);

}  // namespace qvx
