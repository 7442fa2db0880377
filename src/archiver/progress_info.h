// The extraction information block handed to the progress callback, laid out byte for byte as
// the API's callers read it (packed, little-endian). Callers may copy 1,080 bytes from its
// address, more than the 1,074 of the layout, so it lives in a larger zero-filled buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qvx::arc {

enum ProgressState : unsigned { kBegin = 0, kInProcess = 1, kEnd = 2 };

class ProgressInfo {
 public:
  static constexpr std::size_t kLayoutSize = 1074;
  static constexpr std::size_t kBufferSize = 1088;
  static constexpr std::size_t kNameSize = 513;

  void clear() { bytes_.fill(0); }
  // Sizes beyond 32 bits are clamped to 0xFFFFFFFF.
  void set_sizes(std::uint64_t item_size, std::uint64_t written);
  void set_written(std::uint64_t written);
  // GBK texts, cut to 512 bytes (never inside a double-byte character) and terminated.
  void set_source(std::string_view gbk) { put_text(8, gbk); }
  void set_destination(std::string_view gbk) { put_text(524, gbk); }
  void set_details(std::uint64_t packed, std::uint32_t crc, std::uint32_t attrib, std::uint64_t mtime,
                   std::string_view method);

  std::uint32_t item_size() const { return get32(0); }
  std::uint32_t written() const { return get32(4); }
  std::string_view destination() const;
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  void put32(std::size_t at, std::uint32_t v);
  void put16(std::size_t at, std::uint16_t v);
  std::uint32_t get32(std::size_t at) const;
  void put_text(std::size_t at, std::string_view gbk);

  alignas(8) std::array<std::uint8_t, kBufferSize> bytes_{};
};

}  // namespace qvx::arc
