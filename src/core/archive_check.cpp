/*
 * Checks a chain of CRCs from the front of the archive to its packed header streams, each link
 * vouching for the bytes that locate the next. The start header gives the place and CRC of the
 * next header, which is then parsed for the positions, sizes and CRCs of the streams. A broken
 * link or a range outside the archive gives damaged, while a description that cannot be followed
 * gives unknown. Nothing is decrypted or unpacked.
 */
#include "core/archive_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qvx {
namespace {

constexpr std::size_t kStartHeaderSize = 32;
constexpr unsigned char kEncodedHeader = 0x17, kPackInfo = 0x06, kEnd = 0x00, kSize = 0x09, kCrc = 0x0A;
// The encoded header of one packed stream is what every 7z writer makes; a few more are fine.
constexpr std::uint64_t kMaxPackStreams = 16;

std::uint32_t crc_of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as a uInt, which can be narrower than size_t, so long input goes through
  // in pieces of at most 1 GiB.
  while (!bytes.empty()) {
    const uInt n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

std::uint64_t little_endian(std::string_view bytes) {
  std::uint64_t v = 0;
  // Goes from the last byte to the first, so the first ends up lowest: 01 02 gives 0x0201. Callers
  // pass at most 8 bytes.
  for (std::size_t i = bytes.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

// Reads the encoded header's fields; any read past its end leaves ok false.
struct Reader {
  // A failed read returns 0 and the flag stays false from then on, so callers can read several
  // fields and test ok once.
  std::string_view rest;
  bool ok = true;

  unsigned char byte() {
    if (rest.empty()) {
      ok = false;
      return 0;
    }
    const auto b = static_cast<unsigned char>(rest.front());
    rest.remove_prefix(1);
    return b;
  }
  std::uint32_t u32() {
    if (rest.size() < 4) {
      ok = false;
      return 0;
    }
    const auto v = static_cast<std::uint32_t>(little_endian(rest.substr(0, 4)));
    rest.remove_prefix(4);
    return v;
  }
  // 7z's numbers: the leading one bits of the first byte count the bytes that follow.
  std::uint64_t number() {
    const unsigned char first = byte();
    std::uint64_t value = 0;
    unsigned char mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      // The bits below the first zero bit are the top of the value. For 81 02, the one leading bit
      // brings in 02 as the low byte, and the remaining 1 lands above it: 0x102, or 258. A first
      // byte of FF is followed by eight full bytes.
      if ((first & mask) == 0) return value | (std::uint64_t{first & (mask - 1u)} << (8 * i));
      value |= std::uint64_t{byte()} << (8 * i);
      mask >>= 1;
    }
    return value;
  }
};

}  // namespace

HeaderBytes encrypted_header_bytes(std::string_view archive) {
  // The size test comes first, since the fixed offsets read below all lie within these 32 bytes.
  if (archive.size() < kStartHeaderSize || archive.substr(2, 4) != "\xBC\xAF\x27\x1C" || archive[6] != '\0') {
    return HeaderBytes::damaged;
  }
  if (crc_of(archive.substr(12, 20)) != little_endian(archive.substr(8, 4))) return HeaderBytes::damaged;
  const std::uint64_t next_offset = little_endian(archive.substr(12, 8));
  const std::uint64_t next_size = little_endian(archive.substr(20, 8));
  const std::uint64_t room = archive.size() - kStartHeaderSize;
  // Compared by subtraction because the sum of two 64-bit fields could wrap round and appear to
  // fit.
  if (next_offset > room || next_size > room - next_offset) return HeaderBytes::damaged;
  const std::string_view next = archive.substr(kStartHeaderSize + next_offset, next_size);
  if (crc_of(next) != little_endian(archive.substr(28, 4))) return HeaderBytes::damaged;

  // The description of the encrypted header: where its packed streams lie, their sizes and CRCs.
  Reader r{next};
  if (r.byte() != kEncodedHeader || r.byte() != kPackInfo) return HeaderBytes::unknown;
  const std::uint64_t pack_pos = r.number();
  const std::uint64_t count = r.number();
  if (!r.ok || count == 0 || count > kMaxPackStreams) return HeaderBytes::unknown;
  std::vector<std::uint64_t> sizes;
  std::vector<std::uint32_t> crcs;
  // Reading past the end yields 0, the same as kEnd, so the loop stops there as well; the ok test
  // after it tells the two apart.
  for (unsigned char id = r.byte(); r.ok && id != kEnd; id = r.byte()) {
    if (id == kSize) {
      for (std::uint64_t i = 0; i < count; ++i) sizes.push_back(r.number());
    } else if (id == kCrc && r.byte() == 1) {  // all streams have one
      for (std::uint64_t i = 0; i < count; ++i) crcs.push_back(r.u32());
    } else {
      return HeaderBytes::unknown;
    }
  }
  // The counts must match exactly, so a missing or repeated size or CRC list is not judged.
  if (!r.ok || sizes.size() != count || crcs.size() != count) return HeaderBytes::unknown;

  // Positions count from the end of the start header, and the streams lie back to back. Each pass
  // leaves at no greater than room, so neither the sum nor the subtraction can wrap.
  std::uint64_t at = pack_pos;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (at > room || sizes[i] > room - at) return HeaderBytes::damaged;
    if (crc_of(archive.substr(kStartHeaderSize + at, sizes[i])) != crcs[i]) return HeaderBytes::damaged;
    at += sizes[i];
  }
  return HeaderBytes::intact;
}

}  // namespace qvx
