// A bounds-checked reader over a byte span for the 7z header. Every read checks the remaining
// length first; after the first failure the reader stays failed and every read gives zero, so a
// parser can read a whole record and test ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qvx::arc {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  std::size_t position() const { return pos_; }
  void fail() { ok_ = false; }

  std::uint8_t byte() {
    if (!need(1)) return 0;
    return bytes_[pos_++];
  }

  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return v;
  }

  std::uint64_t u64() {
    if (!need(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 8;
    return v;
  }

  // The 7z variable-length number: the count of leading one bits of the first byte tells how
  // many little-endian bytes follow; the first byte's remaining bits are the high part.
  std::uint64_t number() {
    std::uint8_t first = byte();
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        std::uint64_t high = first & (mask - 1u);
        return value | high << (8 * i);
      }
      value |= static_cast<std::uint64_t>(byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }

  // A number that must not exceed limit (a count or an index); larger values fail the reader.
  std::uint64_t number_at_most(std::uint64_t limit) {
    std::uint64_t v = number();
    if (v > limit) fail();
    return ok_ ? v : 0;
  }

  std::span<const std::uint8_t> take(std::uint64_t n) {
    if (!need(n)) return {};
    auto s = bytes_.subspan(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }

  void skip(std::uint64_t n) { (void)take(n); }

 private:
  bool need(std::uint64_t n) {
    if (!ok_ || n > bytes_.size() - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace qvx::arc
