// The writing side of the compressed-data form, for the package builder and the tests. It lives
// apart from the reader so that the stub, which only reads, links no deflate code.
#include <zlib.h>

#include <cstdint>

#include "core/compressed_data.h"

namespace qvx {

Bytes compress_data(std::string_view data, int level) {
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  Bytes out(8 + bound, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(kCompressedDataMagic[i]);
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 8), &bound,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK) {
    return {};
  }
  out.resize(8 + bound);
  return out;
}

}  // namespace qvx
