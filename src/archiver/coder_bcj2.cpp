// BCJ2: x86 code rebuilt from four inputs (main bytes, call targets, jump targets, range coder).
// The call and jump streams are read in whole 4-byte words; a word split across two reads is
// carried over to the next fill.
#include <algorithm>
#include <cstring>

#include "Bcj2.h"
#include "archiver/source.h"

namespace qvx::arc {
namespace {

class Bcj2Source final : public Source {
 public:
  Bcj2Source(std::vector<SourcePtr> in, std::uint64_t size) : in_(std::move(in)), left_(size) {}

  Code init(MemoryBudget& m) {
    for (unsigned i = 0; i < BCJ2_NUM_STREAMS; ++i) {
      if (!buf_[i].allocate(m, kBufSize)) return Code::no_memory;
      dec_.bufs[i] = dec_.lims[i] = buf_[i].data();
    }
    Bcj2Dec_Init(&dec_);
    return Code::ok;
  }

  Code read(std::uint8_t* out, std::size_t n, std::size_t& got) override {
    got = 0;
    if (left_ == 0) return Code::ok;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    dec_.dest = out;
    dec_.destLim = out + want;
    for (;;) {
      if (Bcj2Dec_Decode(&dec_) != SZ_OK) return Code::file_crc;
      if (dec_.dest == dec_.destLim) break;
      if (dec_.state >= BCJ2_NUM_STREAMS) continue;  // output pending in the decoder's temp
      bool more = false;
      Code c = fill(dec_.state, more);
      if (failed(c)) return c;
      if (!more) return Code::file_crc;  // an input ended before the output was complete
    }
    got = want;
    left_ -= got;
    return Code::ok;
  }

 private:
  static constexpr std::size_t kBufSize = 1u << 16;  // a multiple of 4, as the decoder needs

  Code fill(unsigned s, bool& more) {
    std::uint8_t* b = buf_[s].data();
    const std::uint8_t* cur = dec_.bufs[s];
    std::size_t total = extra_[s];
    std::memmove(b, cur, total);
    dec_.bufs[s] = dec_.lims[s] = b;
    bool word = BCJ2_IS_32BIT_STREAM(s);
    while (!ended_[s]) {
      std::size_t g = 0;
      Code c = in_[s]->read(b + total, kBufSize - total, g);
      if (failed(c)) return c;
      if (g == 0) ended_[s] = true;
      total += g;
      if (!word || total >= 4) break;
    }
    if (word) {
      extra_[s] = total & 3;
      total -= extra_[s];
    }
    dec_.lims[s] = b + total;
    more = total > 0;
    return Code::ok;
  }

  std::vector<SourcePtr> in_;
  std::uint64_t left_;
  CBcj2Dec dec_{};
  Buffer buf_[BCJ2_NUM_STREAMS];
  std::size_t extra_[BCJ2_NUM_STREAMS] = {};
  bool ended_[BCJ2_NUM_STREAMS] = {};
};

}  // namespace

Code make_bcj2(std::vector<SourcePtr> in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out) {
  if (in.size() != BCJ2_NUM_STREAMS) return Code::not_support;
  auto s = std::make_unique<Bcj2Source>(std::move(in), size);
  Code r = s->init(ctx.memory);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
