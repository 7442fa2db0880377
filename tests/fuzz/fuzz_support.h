// What the targets share: a property check that stops the run the way libFuzzer reports a crash,
// and the split of an input into texts, so seeds can be written by hand with printf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

// A failed property is a finding like a memory fault: print what failed and abort.
#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);   \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace qvx::fuzz {

// 0xFF is never a byte of a GBK text, so it separates the texts of an input. The first n - 1
// texts end at a separator; the last text is the rest of the input, separators included (it is
// usually the file, which may hold any byte). Missing texts are empty.
inline std::vector<std::string_view> split_input(const std::uint8_t* data, std::size_t size,
                                                 std::size_t n) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < n) {
    const std::size_t at = rest.find('\xFF');
    if (at == std::string_view::npos) {
      out.push_back(rest);
      rest = {};
      continue;
    }
    out.push_back(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  out.push_back(rest);
  return out;
}

// The first byte of an input as a choice among modes and sizes; the rest stays input.
inline std::uint8_t take_byte(const std::uint8_t*& data, std::size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

}  // namespace qvx::fuzz
