// The compressed-data form of QVXREG.db and QVXDLL.db: magic 0D 0F 3E 03, the uncompressed size
// (32-bit little-endian, signed), then a zlib stream.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// Inflates the stream into a buffer of twice the stored size. Any fault (short input, other
// magic, size <= 0, broken stream, more output than the buffer holds) gives empty bytes.
Bytes decompress_data(std::string_view stored);

// The stored form of data, deflated at the given zlib level (the package builder's side).
Bytes compress_data(std::string_view data, int level = 9);

}  // namespace qvx
