// Random-access input: the archive file, a memory buffer (fuzzing, tests) or the concatenation of
// the volumes name.001, name.002, ... Reads are positional so that the pack streams of one folder
// (BCJ2 reads four) can be read in any interleaving without sharing a file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qvx::arc {

class InStream {
 public:
  virtual ~InStream() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to n bytes at offset; gives the count read (short only at the end). False on an
  // I/O failure.
  [[nodiscard]] virtual bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n,
                                     std::size_t& got) = 0;
};

// Reads exactly n bytes or fails.
[[nodiscard]] bool read_exact(InStream& in, std::uint64_t offset, std::uint8_t* into, std::size_t n);

class MemoryInStream final : public InStream {
 public:
  explicit MemoryInStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n, std::size_t& got) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// The volumes of a split archive seen as one stream.
class ConcatInStream final : public InStream {
 public:
  explicit ConcatInStream(std::vector<std::unique_ptr<InStream>> parts);
  std::uint64_t size() const override { return total_; }
  bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n, std::size_t& got) override;

 private:
  std::vector<std::unique_ptr<InStream>> parts_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t total_ = 0;
};

}  // namespace qvx::arc
