// Pull-based decoding: every coder is a Source that reads its inputs on demand, so a folder of
// any size passes through fixed buffers and never sits whole in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archiver/archive.h"
#include "archiver/in_stream.h"
#include "archiver/memory.h"
#include "archiver/result.h"

namespace qvx::arc {

class Source {
 public:
  virtual ~Source() = default;
  // Up to n bytes into buf; got == 0 only at the end of the stream. A failure gives file_crc
  // (corrupt data), no_memory or cannot-read codes; the source is then unusable.
  [[nodiscard]] virtual Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) = 0;
};

// Derived 7zAES keys by salt and cycle count: deriving one costs up to 2^24 SHA-256 rounds, and an
// archive made with -ms=off repeats the same salt in every folder.
class AesKeyCache {
 public:
  using Key = std::array<std::uint8_t, 32>;
  const Key& get(unsigned cycles_power, std::span<const std::uint8_t> salt, const std::u16string& password);

 private:
  struct Item {
    unsigned cycles;
    std::vector<std::uint8_t> salt;
    Key key;
  };
  std::vector<Item> items_;
};

struct DecodeContext {
  InStream& in;
  MemoryBudget& memory;
  const std::u16string* password = nullptr;  // null when the command gave none
  AesKeyCache keys;
  // Key derivation rounds are 2^min(N, this). Only the fuzzer lowers it, so that mutated salts
  // do not cost half a million hash rounds each; the keys are then wrong, the code paths the same.
  unsigned aes_cycles_cap = 24;
  // Threads for LZMA2 written in independent blocks. 0: as the machine allows (one per processor,
  // at most kMaxDecodeThreads, within half the memory budget, and only for a stream larger than
  // its dictionary, since only such a stream can hold several blocks); 1: one thread; n: n
  // threads through the block decoder for every LZMA2 stream. It does not touch the read-ahead
  // of BCJ2's main stream, which takes a second processor whenever there is one (as 7-Zip's
  // own coders of such a folder run side by side whatever its thread switch says).
  unsigned threads = 0;
  // Whether BCJ2's main stream may be decoded ahead on a thread of its own (see threads). Only the
  // fuzzer turns it off: a thread for each input costs more than the input, and its buffers do
  // not fit the fuzzer's small budget.
  bool read_ahead = true;
  // Called while a decoder waits for its threads a long time (the first block of a stream comes
  // out only when it is decoded whole), so that the caller's window stays alive; false cancels
  // (the read then gives user_cancel). Empty: nothing is called.
  std::function<bool()> keep_alive = nullptr;
};

constexpr unsigned kMaxDecodeThreads = 4;

// How an LZMA2 stream is decoded: on `threads` threads through the block decoder (1: the plain
// decoder), which takes blocks of up to block_max bytes on its threads. `threads` as in
// DecodeContext; memory_left: what the budget still has.
struct Lzma2Plan {
  unsigned threads;
  std::size_t block_max;
};
Lzma2Plan plan_lzma2(unsigned threads, std::uint64_t dictionary, std::uint64_t size, std::uint64_t memory_left,
                     unsigned processors);

// Coder factories. Each takes its inputs and the exact size of its output; props are checked
// here (not_support for values the method does not allow, no_memory over the budget).
using SourcePtr = std::unique_ptr<Source>;
[[nodiscard]] Code make_pack_source(InStream& in, const PackStream& pack, SourcePtr& out);
[[nodiscard]] Code make_copy(SourcePtr in, std::uint64_t size, SourcePtr& out);
[[nodiscard]] Code make_lzma(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out);
[[nodiscard]] Code make_lzma2(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out);
// LZMA2 through the block decoder on the given number of threads; blocks larger than block_max
// are decoded on one thread.
[[nodiscard]] Code make_parallel_lzma2(std::uint8_t prop, SourcePtr in, std::uint64_t size, unsigned threads,
                                       std::size_t block_max, DecodeContext& ctx, SourcePtr& out);
[[nodiscard]] Code make_ppmd(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out);
[[nodiscard]] Code make_branch_filter(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out);
[[nodiscard]] Code make_aes(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out);
// in, read ahead on a thread of its own into a few buffers of kStreamBuffer bytes from the
// budget; keep_alive is called (on the reading thread) while a read waits for that thread.
[[nodiscard]] Code make_read_ahead(SourcePtr in, std::function<bool()> keep_alive, MemoryBudget& memory, SourcePtr& out);
[[nodiscard]] Code make_bcj2(std::vector<SourcePtr> in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out);

// The decoder of one folder: its coder graph built from the bind pairs, validated first (each
// input fed once, one unbound output, no cycle, only methods we have). not_support when a method
// is unknown, password when it is encrypted and no password was given.
[[nodiscard]] Code make_folder_source(const StreamsInfo& s, std::size_t folder, DecodeContext& ctx, SourcePtr& out);

// Size of the buffers between coders.
constexpr std::size_t kStreamBuffer = 1u << 18;

}  // namespace qvx::arc
