// LZMA and LZMA2 over a dictionary of min(dictionary size, output size): a small file packed with
// a 64 MiB dictionary needs only its own size.
#include <algorithm>
#include <cstring>

#include "Lzma2Dec.h"
#include "LzmaDec.h"
#include "archiver/os.h"
#include "archiver/source.h"

namespace qvx::arc {
namespace {

constexpr std::uint32_t kMinDictionary = 1u << 12;

std::uint64_t lzma2_dictionary(std::uint8_t prop) {
  return prop == 40 ? 0xFFFFFFFFull : (2ull | (prop & 1)) << (prop / 2 + 11);
}

// The largest block the parallel decoder takes on its threads: what 7-Zip's encoder makes for
// this dictionary (four times it, up to 256 MiB), and no less than 16 MiB, which covers the block
// sizes set by hand for small dictionaries. A larger block still decodes, on one thread.
std::size_t block_max_for(std::uint64_t dictionary) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(dictionary * 4, 16u << 20, 1u << 28));
}

// Input buffering and the hand-out of decoded bytes, shared by both decoders. Derived classes
// decode into dic_ from in_buf_ and report how far they got.
class LzSourceBase : public Source {
 public:
  LzSourceBase(SourcePtr in, std::uint64_t size) : in_(std::move(in)), to_decode_(size) {}

  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    for (;;) {
      std::size_t pos = dic_pos();
      if (handed_ < pos) {
        got = std::min(n, pos - handed_);
        std::memcpy(buf, dic_.data() + handed_, got);
        handed_ += got;
        return Code::ok;
      }
      if (corrupt_) return Code::file_crc;
      if (to_decode_ == 0) return Code::ok;
      if (pos == dic_.size()) {
        set_dic_pos(0);
        handed_ = 0;
        pos = 0;
      }
      if (in_pos_ == in_len_ && !in_end_) {
        Code c = in_->read(in_buf_.data(), in_buf_.size(), in_len_);
        if (failed(c)) return c;
        in_pos_ = 0;
        in_end_ = in_len_ == 0;
      }
      std::size_t limit = pos + static_cast<std::size_t>(std::min<std::uint64_t>(dic_.size() - pos, to_decode_));
      std::size_t used = in_len_ - in_pos_;
      bool finished = false;
      // What was decoded before corrupt data is still handed out, so a file that ends before
      // the damage comes out whole (and the block decoder, which hands out each block up to
      // its fault, gives the same files).
      corrupt_ = !decode(limit, in_buf_.data() + in_pos_, used, finished);
      in_pos_ += used;
      std::size_t produced = dic_pos() - pos;
      to_decode_ -= produced;
      if (corrupt_) continue;
      // No progress although there was room: an end mark or the input ended before the size the
      // header promised (or the decoder refuses its input).
      if (produced == 0 && used == 0 && (finished || in_end_ || in_pos_ < in_len_)) return Code::file_crc;
    }
  }

 protected:
  [[nodiscard]] Code allocate_buffers(MemoryBudget& m, std::uint64_t dictionary) {
    std::uint64_t dic = std::max<std::uint64_t>(1, std::min(dictionary, to_decode_));
    if (dic > SIZE_MAX / 2 || !dic_.allocate(m, static_cast<std::size_t>(dic))) return Code::no_memory;
    if (!in_buf_.allocate(m, kStreamBuffer)) return Code::no_memory;
    return Code::ok;
  }
  virtual std::size_t dic_pos() const = 0;
  virtual void set_dic_pos(std::size_t p) = 0;
  // Decodes into the dictionary up to limit from src (used: in = available, out = consumed).
  // finished is set when the stream's end mark was seen. False on corrupt data.
  virtual bool decode(std::size_t limit, const std::uint8_t* src, std::size_t& used, bool& finished) = 0;

  Buffer dic_;

 private:
  SourcePtr in_;
  Buffer in_buf_;
  std::size_t in_pos_ = 0, in_len_ = 0;
  bool in_end_ = false;
  std::uint64_t to_decode_;
  std::size_t handed_ = 0;
  bool corrupt_ = false;
};

class LzmaSource final : public LzSourceBase {
 public:
  LzmaSource(SourcePtr in, std::uint64_t size, MemoryBudget& m) : LzSourceBase(std::move(in), size), m_(m) {
    LzmaDec_CONSTRUCT(&dec_)
  }
  ~LzmaSource() override {
    dec_.dic = nullptr;  // ours, released by Buffer
    LzmaDec_FreeProbs(&dec_, m_.sz_alloc());
  }
  Code init(const std::vector<std::uint8_t>& props) {
    CLzmaProps p;
    if (props.size() != LZMA_PROPS_SIZE || LzmaProps_Decode(&p, props.data(), LZMA_PROPS_SIZE) != SZ_OK)
      return Code::not_support;
    SRes r = LzmaDec_AllocateProbs(&dec_, props.data(), LZMA_PROPS_SIZE, m_.sz_alloc());
    if (r == SZ_ERROR_MEM) return Code::no_memory;
    if (r != SZ_OK) return Code::not_support;
    Code c = allocate_buffers(m_, std::max(p.dicSize, kMinDictionary));
    if (failed(c)) return c;
    dec_.dic = dic_.data();
    dec_.dicBufSize = dic_.size();
    LzmaDec_Init(&dec_);
    return Code::ok;
  }

 private:
  std::size_t dic_pos() const override { return dec_.dicPos; }
  void set_dic_pos(std::size_t p) override { dec_.dicPos = p; }
  bool decode(std::size_t limit, const std::uint8_t* src, std::size_t& used, bool& finished) override {
    ELzmaStatus status;
    SizeT n = used;
    SRes r = LzmaDec_DecodeToDic(&dec_, limit, src, &n, LZMA_FINISH_ANY, &status);
    used = n;
    finished = status == LZMA_STATUS_FINISHED_WITH_MARK;
    return r == SZ_OK;
  }

  MemoryBudget& m_;
  CLzmaDec dec_;
};

class Lzma2Source final : public LzSourceBase {
 public:
  Lzma2Source(SourcePtr in, std::uint64_t size, MemoryBudget& m) : LzSourceBase(std::move(in), size), m_(m) {
    Lzma2Dec_CONSTRUCT(&dec_)
  }
  ~Lzma2Source() override {
    dec_.decoder.dic = nullptr;
    Lzma2Dec_FreeProbs(&dec_, m_.sz_alloc());
  }
  Code init(const std::vector<std::uint8_t>& props) {
    if (props.size() != 1 || props[0] > 40) return Code::not_support;
    std::uint64_t dictionary = lzma2_dictionary(props[0]);
    SRes r = Lzma2Dec_AllocateProbs(&dec_, props[0], m_.sz_alloc());
    if (r == SZ_ERROR_MEM) return Code::no_memory;
    if (r != SZ_OK) return Code::not_support;
    Code c = allocate_buffers(m_, std::max<std::uint64_t>(dictionary, kMinDictionary));
    if (failed(c)) return c;
    dec_.decoder.dic = dic_.data();
    dec_.decoder.dicBufSize = dic_.size();
    Lzma2Dec_Init(&dec_);
    return Code::ok;
  }

 private:
  std::size_t dic_pos() const override { return dec_.decoder.dicPos; }
  void set_dic_pos(std::size_t p) override { dec_.decoder.dicPos = p; }
  bool decode(std::size_t limit, const std::uint8_t* src, std::size_t& used, bool& finished) override {
    ELzmaStatus status;
    SizeT n = used;
    SRes r = Lzma2Dec_DecodeToDic(&dec_, limit, src, &n, LZMA_FINISH_ANY, &status);
    used = n;
    finished = status == LZMA_STATUS_FINISHED_WITH_MARK;
    return r == SZ_OK;
  }

  MemoryBudget& m_;
  CLzma2Dec dec_;
};

}  // namespace

Lzma2Plan plan_lzma2(unsigned threads, std::uint64_t dictionary, std::uint64_t size, std::uint64_t memory_left,
                     unsigned processors) {
  Lzma2Plan plan{1, block_max_for(dictionary)};
  if (threads != 0) {
    plan.threads = threads;
    return plan;
  }
  if (size <= dictionary || dictionary > (1u << 28)) return plan;
  const unsigned wanted = std::min(processors, kMaxDecodeThreads);
  // Each thread holds up to a block of output and that block's packed bytes, counted here as two
  // blocks; together they stay within half of what the budget has left.
  const auto fitting = [&](std::uint64_t block_max) {
    return static_cast<unsigned>(std::min<std::uint64_t>(wanted, memory_left / 2 / (2 * block_max)));
  };
  plan.threads = std::max(fitting(plan.block_max), 1u);
  if (plan.threads < 2 && wanted >= 2) {
    // A 32-bit process cannot hold two threads of 7-Zip's block size for the larger
    // dictionaries; blocks of the dictionary's size, as mksetup writes them, still go parallel.
    const std::size_t dictionary_blocks = static_cast<std::size_t>(std::max<std::uint64_t>(dictionary, 16u << 20));
    if (const unsigned n = fitting(dictionary_blocks); n >= 2) plan = {n, dictionary_blocks};
  }
  return plan;
}

Code make_lzma(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out) {
  auto s = std::make_unique<LzmaSource>(std::move(in), size, ctx.memory);
  Code r = s->init(c.props);
  if (!failed(r)) out = std::move(s);
  return r;
}

Code make_lzma2(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out) {
  if (c.props.size() == 1 && c.props[0] <= 40) {
    const std::uint64_t dictionary = lzma2_dictionary(c.props[0]);
    const Lzma2Plan plan = plan_lzma2(ctx.threads, dictionary, size, ctx.memory.cap() - ctx.memory.used(),
                                      os::processor_count());
    if (plan.threads > 1)
      return make_parallel_lzma2(c.props[0], std::move(in), size, plan.threads, plan.block_max, ctx, out);
  }
  auto s = std::make_unique<Lzma2Source>(std::move(in), size, ctx.memory);
  Code r = s->init(c.props);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
