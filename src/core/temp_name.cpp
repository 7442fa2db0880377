#include "core/temp_name.h"

#include <cstdio>

namespace qvx {
namespace {
std::uint32_t g_counter = 0;  // the process's counter; one UI thread uses it
}

Text fresh_temp_name(std::uint32_t tick_count, const std::function<bool(std::string_view)>& taken) {
  std::uint32_t n = tick_count + g_counter++;
  for (;;) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x.tmp", n);
    if (!taken || !taken(buf)) return buf;
    ++n;
  }
}

}  // namespace qvx
