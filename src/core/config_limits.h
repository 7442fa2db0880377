// Limits on what the configuration may ask for. Every count read from a file (shortcuts,
// programs, registry entries, uninstall commands) drives a loop or an allocation; a packager's
// typo or a crafted package must not turn into a setup that hangs or runs out of memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>


namespace qvx {

inline constexpr std::int32_t kMaxConfiguredEntries = 10000;

// The count that a text gives (its leading decimal digits, as leading_int reads them), within 0
// to kMaxConfiguredEntries. Digits beyond 32 bits saturate instead of wrapping to a small number.
inline std::int32_t capped_count(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '-') return 0;
  if (i < text.size() && text[i] == '+') ++i;
  std::int32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = std::min(v * 10 + (text[i] - '0'), kMaxConfiguredEntries);
  }
  return v;
}

}  // namespace qvx
