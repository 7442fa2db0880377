/*
 * Finds where a PE image ends from its own headers, and zeroes one header entry in a byte buffer.
 * Each field passes through a bounds-checked read, so truncated or foreign bytes give no result or
 * leave the buffer untouched. The clearing step runs the extent check first and so relies on its
 * signature tests.
 */
#include "core/pe_image.h"

#include <algorithm>
#include <cstring>

namespace qvx {
namespace {

template <typename T>
bool read(std::string_view b, std::uint64_t at, T& out) {
  if (at > b.size() || b.size() - at < sizeof(T)) return false;
  std::memcpy(&out, b.data() + at, sizeof(T));
  return true;
}

}  // namespace

std::optional<std::uint64_t> pe_image_end(std::string_view b) {
  std::uint16_t mz = 0;
  std::uint32_t pe_at = 0, signature = 0;
  if (!read(b, 0, mz) || mz != 0x5A4D || !read(b, 0x3C, pe_at)) return std::nullopt;
  if (!read(b, pe_at, signature) || signature != 0x00004550) return std::nullopt;
  std::uint16_t sections = 0, optional_size = 0;
  if (!read(b, pe_at + 6, sections) || !read(b, pe_at + 20, optional_size)) return std::nullopt;
  // Past the 4-byte signature, 20-byte file header and optional header: pe_at 128 and
  // optional_size 240 give 392.
  const std::uint64_t table = std::uint64_t{pe_at} + 24 + optional_size;
  std::uint64_t end = table + 40ull * sections;
  if (end > b.size()) return std::nullopt;
  for (std::uint16_t i = 0; i < sections; ++i) {
    std::uint32_t raw_size = 0, raw_at = 0;
    if (!read(b, table + 40ull * i + 16, raw_size) || !read(b, table + 40ull * i + 20, raw_at)) {
      return std::nullopt;
    }
    if (raw_size) end = std::max(end, std::uint64_t{raw_at} + raw_size);
  }
  return end;
}

void clear_certificate_entry(std::string& b) {
  std::uint32_t pe_at = 0;
  std::uint16_t magic = 0;
  if (!pe_image_end(b) || !read(b, 0x3C, pe_at) || !read(b, std::uint64_t{pe_at} + 24, magic)) return;
  const std::uint64_t directories = std::uint64_t{pe_at} + 24 + (magic == 0x20B ? 112 : 96);
  const std::uint64_t entry = directories + 4 * 8;
  std::uint16_t optional_size = 0;
  // A short optional header may end before this entry; the memset would then overwrite section
  // headers.
  if (!read(b, pe_at + 20, optional_size) || entry + 8 > std::uint64_t{pe_at} + 24 + optional_size) return;
  std::memset(b.data() + entry, 0, 8);
}

}  // namespace qvx
