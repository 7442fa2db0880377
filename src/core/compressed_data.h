// The compressed-data form of QVXREG.db and QVXDLL.db: magic 0D 0F 3E 03, the uncompressed size
// (32-bit little-endian, signed), then a zlib stream.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

inline constexpr unsigned char kCompressedDataMagic[4] = {0x0D, 0x0F, 0x3E, 0x03};

// Inflates the stream into a buffer of twice the stored size. Any fault (short input, other
// magic, size <= 0, broken stream, more output than the buffer holds) gives empty bytes.
Bytes decompress_data(std::string_view stored);

// Inflates one gzip member (as `gzip -n` writes it; the stub carries its archiver DLL so). Empty
// bytes on any fault: not gzip, a broken or truncated stream, a CRC or length mismatch, bytes
// behind the member, or more than max_size bytes of output.
Bytes gunzip(std::string_view member, std::size_t max_size);

// The compressed-data form of data in stored (uncompressed) deflate blocks: what the stub writes
// back after substituting a file, without linking any deflate code.
Bytes store_data(std::string_view data);

// The stored form of data, deflated at the given zlib level (the package builder's side).
Bytes compress_data(std::string_view data, int level = 9);

}  // namespace qvx
