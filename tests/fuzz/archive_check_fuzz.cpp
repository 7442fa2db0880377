// libFuzzer over the judgement of a configuration archive's encrypted header without the
// password: the package's bytes, read before anything is decrypted. Any bytes: the judgement
// never reads outside the archive and ignores the first two bytes (packages store them altered),
// and an archive judged intact stays so with bytes behind it. A change of one byte in an archive judged
// intact never leaves it without anything to judge by, and a change anywhere the judgement reads
// before the packed streams (the signature, the start header, the header description) is always
// taken for damage: CRC-32 catches every single-byte change.
//
// Input: a mode byte (bit 0: the start header's two CRCs are set to match, so that inputs reach
// the header description), the byte to flip with (0: no flip), the flip's place (two bytes, little
// endian, taken modulo the archive's size), then the archive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <zlib.h>

#include "core/archive_check.h"
#include "core/text.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

constexpr std::size_t kStartHeaderSize = 32;

std::uint64_t little_endian(std::string_view bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

void put_crc(Bytes& archive, std::size_t at, std::string_view covered) {
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size())));
  for (int i = 0; i < 4; ++i, crc >>= 8) archive[at + i] = static_cast<char>(crc & 0xFF);
}

// Where the start header says the next header lies (offset and size), when inside the archive;
// else an empty span.
struct Span {
  std::size_t at = 0, size = 0;
};

Span next_header(std::string_view archive) {
  if (archive.size() < kStartHeaderSize) return {};
  const std::uint64_t offset = little_endian(archive.substr(12, 8));
  const std::uint64_t size = little_endian(archive.substr(20, 8));
  const std::uint64_t room = archive.size() - kStartHeaderSize;
  if (offset > room || size > room - offset) return {};
  return {kStartHeaderSize + static_cast<std::size_t>(offset), static_cast<std::size_t>(size)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mode = fuzz::take_byte(data, size);
  const std::uint8_t flip = fuzz::take_byte(data, size);
  const std::uint8_t place_low = fuzz::take_byte(data, size);
  const std::uint8_t place_high = fuzz::take_byte(data, size);
  Bytes archive(reinterpret_cast<const char*>(data), size);
  if ((mode & 1) && archive.size() >= kStartHeaderSize) {
    const Span next = next_header(archive);
    put_crc(archive, 28, std::string_view(archive).substr(next.at, next.size));
    put_crc(archive, 8, std::string_view(archive).substr(12, 20));
  }

  const HeaderBytes judged = encrypted_header_bytes(archive);
  if (archive.size() >= 2) {
    Bytes other = archive;
    other[0] = static_cast<char>(~other[0]);
    other[1] = static_cast<char>(other[1] ^ 0x5A);
    FUZZ_CHECK(encrypted_header_bytes(other) == judged);
  }
  if (judged != HeaderBytes::intact) return 0;

  FUZZ_CHECK(encrypted_header_bytes(archive + Bytes("\x17\x06\x00", 3)) == HeaderBytes::intact);
  if (flip == 0) return 0;
  const std::size_t at = (std::size_t{place_high} << 8 | place_low) % archive.size();
  Bytes flipped = archive;
  flipped[at] = static_cast<char>(flipped[at] ^ flip);
  const HeaderBytes after = encrypted_header_bytes(flipped);
  FUZZ_CHECK(after != HeaderBytes::unknown);
  const Span next = next_header(archive);
  const bool covered = (at >= 2 && at < 7) || (at >= 8 && at < kStartHeaderSize) ||
                       (at >= next.at && at < next.at + next.size);
  if (covered) FUZZ_CHECK(after == HeaderBytes::damaged);
  return 0;
}
