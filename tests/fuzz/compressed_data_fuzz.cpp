// The compressed-data form of QVXREG.db and QVXDLL.db. Any stored bytes: decompression never
// gives more than its buffer of twice the stated size, and what it gives survives a round trip.
// Any data: compression at any level decompresses to the same bytes.
//
// Input: options byte (level, and whether the rest is stored bytes or data), then the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/compressed_data.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

std::int64_t stated_size(std::string_view stored) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(stored[4 + i]);
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t options = fuzz::take_byte(data, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int level = options % 10;

  if (options & 0x80) {
    const Bytes out = decompress_data(bytes);
    if (out.empty()) return 0;
    FUZZ_CHECK(static_cast<std::int64_t>(out.size()) <= 2 * stated_size(bytes));
    FUZZ_CHECK(decompress_data(compress_data(out, level)) == out);
    return 0;
  }
  const Bytes stored = compress_data(bytes, level);
  FUZZ_CHECK(stored.size() >= 8 && stated_size(stored) == static_cast<std::int64_t>(bytes.size()));
  // A stated size of 0 is refused, so empty data stores and reads back as nothing.
  FUZZ_CHECK(decompress_data(stored) == bytes);
  return 0;
}
