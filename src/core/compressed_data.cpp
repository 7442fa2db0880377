/*
 * Reads the compressed-data form and gzip members with zlib's inflate, and writes the
 * compressed-data form by hand as stored blocks. Both readers enlarge their buffer pass by pass up
 * to a fixed limit and return it only if the stream ended within it. Faults give empty bytes, so
 * for gunzip an empty member looks the same as a failure.
 */
#include "core/compressed_data.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qvx {
namespace {

// The step through unsigned char keeps bytes of 0x80 and above from sign-extending into the higher
// bits. Four bytes must exist at the offset.
std::uint32_t le32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
}  // namespace

Bytes decompress_data(std::string_view stored) {
  if (stored.size() < 8) return {};
  for (int i = 0; i < 4; ++i) {
    if (static_cast<unsigned char>(stored[i]) != kCompressedDataMagic[i]) return {};
  }
  // Sizes from 0x80000000 up turn negative here and are refused along with zero.
  const auto size = static_cast<std::int32_t>(le32(stored, 4));
  if (size <= 0) return {};
  const std::uint64_t capacity = static_cast<std::uint64_t>(size) * 2;
  if (capacity > std::numeric_limits<uInt>::max()) return {};
  const std::string_view stream = stored.substr(8);
  if (stream.size() > std::numeric_limits<uInt>::max()) return {};

  // The stated size is only the file's word: the buffer grows with what the stream really
  // gives, up to its capacity, so eight bytes claiming a gigabyte cost nothing.
  Bytes out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int rc = Z_OK;
  while (rc == Z_OK && out.size() < capacity) {
    const std::size_t have = out.size();
    // A stored size of 100000 gives a capacity of 200000, reached in passes of 65536, 65536 and
    // 68928 bytes when each one fills.
    const std::size_t grow = static_cast<std::size_t>(
        std::min<std::uint64_t>(capacity - have, std::max<std::size_t>(have, 64 * 1024)));
    out.resize(have + grow);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = static_cast<uInt>(grow);
    // Once a truncated stream has used up its input, the next pass makes no progress and returns
    // Z_BUF_ERROR, which ends the loop.
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(have + grow - z.avail_out);
  }
  inflateEnd(&z);
  // A stream that has not ended when the buffer is full holds more than the buffer.
  if (rc != Z_STREAM_END) return {};
  return out;
}

Bytes store_data(std::string_view data) {
  Bytes out;
  out.reserve(8 + 2 + data.size() + 5 * (data.size() / 65535 + 1) + 4);
  for (unsigned char m : kCompressedDataMagic) out.push_back(static_cast<char>(m));
  auto put_le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put_le(static_cast<std::uint32_t>(data.size()), 4);
  out.append("\x78\x01", 2);  // deflate, 32 KiB window, no preset dictionary, fastest
  std::size_t at = 0;
  // Runs once even for empty data, because a deflate stream needs a final block.
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + n == data.size() ? '\x01' : '\x00');  // BFINAL, BTYPE 00 (stored)
    put_le(static_cast<std::uint32_t>(n), 2);
    // The length is repeated as its complement: a block of 5 bytes starts its lengths with 05 00
    // FA FF.
    put_le(static_cast<std::uint32_t>(~n & 0xFFFF), 2);
    out.append(data.substr(at, n));
    at += n;
  } while (at < data.size());
  const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                            static_cast<uInt>(data.size()));
  // The zlib checksum goes high byte first, unlike the little-endian fields above.
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
  return out;
}

Bytes gunzip(std::string_view member, std::size_t max_size) {
  // A gzip member has at least ten header bytes and eight trailer bytes.
  if (member.size() < 18 || member.size() > std::numeric_limits<uInt>::max()) return {};
  Bytes out;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};  // 16: gzip wrapper only
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  z.avail_in = static_cast<uInt>(member.size());
  int rc = Z_OK;
  while (rc == Z_OK && out.size() < max_size) {
    const std::size_t have = out.size();
    const auto grow = static_cast<uInt>(std::min<std::size_t>(
        {max_size - have, std::max<std::size_t>(have, 64 * 1024), std::numeric_limits<uInt>::max()}));
    out.resize(have + grow);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = grow;
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(have + grow - z.avail_out);
  }
  // inflate reports the end only after the CRC and length match; leftover input means bytes behind
  // the member.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? out : Bytes();
}

}  // namespace qvx
