#include "core/temp_name.h"

namespace qvx {
namespace {
std::uint32_t g_counter = 0;  // the process's counter; one UI thread uses it

// "%x.tmp" without the C library's formatter, which would bring its floating-point printing
// into the stub.
Text hex_name(std::uint32_t n) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[n & 0xF];
    n >>= 4;
  } while (n != 0);
  Text name;
  while (count > 0) name.push_back(digits[--count]);
  return name + ".tmp";
}
}  // namespace

Text fresh_temp_name(std::uint32_t tick_count, const std::function<bool(std::string_view)>& taken) {
  std::uint32_t n = tick_count + g_counter++;
  for (;;) {
    const Text name = hex_name(n);
    if (!taken || !taken(name)) return name;
    ++n;
  }
}

}  // namespace qvx
