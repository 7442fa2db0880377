// PPMd (variant H with 7-Zip's range coder), one symbol at a time from a buffered input.
#include <algorithm>

#include "Ppmd7.h"
#include "archiver/source.h"

namespace qvx::arc {
namespace {

class PpmdSource final : public Source {
 public:
  PpmdSource(SourcePtr in, std::uint64_t size, MemoryBudget& m) : in_(std::move(in)), left_(size), m_(m) {
    // Leaves the model without memory, so the destructor can free it even when init() gave up
    // before Ppmd7_Alloc.
    Ppmd7_Construct(&ppmd_);
    byte_in_.vt.Read = &PpmdSource::read_byte;
    byte_in_.self = this;
  }
  ~PpmdSource() override { Ppmd7_Free(&ppmd_, m_.sz_alloc()); }

  Code init(const std::vector<std::uint8_t>& props) {
    if (props.size() != 5) return Code::not_support;
    unsigned order = props[0];
    // Little-endian: bytes 00 00 00 01 give 1 << 24, 16 MiB. The top byte is cast first because
    // shifting a value of 0x80 or more by 24 would overflow a signed int.
    std::uint32_t mem = props[1] | props[2] << 8 | props[3] << 16 | static_cast<std::uint32_t>(props[4]) << 24;
    if (order < PPMD7_MIN_ORDER || order > PPMD7_MAX_ORDER || mem < PPMD7_MIN_MEM_SIZE || mem > PPMD7_MAX_MEM_SIZE)
      return Code::not_support;
    if (!in_buf_.allocate(m_, kStreamBuffer)) return Code::no_memory;
    if (!Ppmd7_Alloc(&ppmd_, mem, m_.sz_alloc())) return Code::no_memory;
    Ppmd7_Init(&ppmd_, order);
    ppmd_.rc.dec.Stream = &byte_in_.vt;
    started_ = false;
    return Code::ok;
  }

  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (left_ == 0) return Code::ok;
    // Starting the range decoder already consumes input, so it waits for the first read(); init()
    // only checks the properties and allocates.
    if (!started_) {
      started_ = true;
      if (!Ppmd7z_RangeDec_Init(&ppmd_.rc.dec) || fault_ != Code::ok || past_end_) return fail();
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    for (; got < want; ++got) {
      int sym = Ppmd7z_DecodeSymbol(&ppmd_);
      // A negative symbol is an end mark or bad data. past_end_ is tested as well because
      // read_byte() can only answer 0 when input runs out, and the model would go on decoding
      // plausible symbols from those zeros.
      if (sym < 0 || past_end_) return fail();
      buf[got] = static_cast<std::uint8_t>(sym);
    }
    left_ -= got;
    // The range coder must also end in its final state once the last byte is out, which catches
    // damage that still decoded to valid symbols.
    if (left_ == 0 && !Ppmd7z_RangeDec_IsFinishedOK(&ppmd_.rc.dec)) return fail();
    return Code::ok;
  }

 private:
  struct ByteIn {
    IByteIn vt;  // first: the decoder hands back a pointer to it
    PpmdSource* self;
  };
  // Refills in_buf_ when it is used up. The decoder's callback has no error result, so a failure
  // or early end is kept in fault_ and past_end_ for read() to find, and in_ is not called again.
  static Byte read_byte(IByteInPtr p) {
    PpmdSource& s = *reinterpret_cast<const ByteIn*>(p)->self;
    if (s.pos_ == s.len_) {
      if (s.past_end_ || s.fault_ != Code::ok) return 0;
      Code c = s.in_->read(s.in_buf_.data(), s.in_buf_.size(), s.len_);
      s.pos_ = 0;
      if (failed(c) || s.len_ == 0) {
        s.fault_ = c;
        s.past_end_ = true;
        s.len_ = 0;
        return 0;
      }
    }
    return s.in_buf_.data()[s.pos_++];
  }
  // An input error goes before file_crc; a plain early end leaves fault_ at ok and so counts as
  // corrupt data.
  Code fail() const { return fault_ != Code::ok ? fault_ : Code::file_crc; }

  SourcePtr in_;
  std::uint64_t left_;
  MemoryBudget& m_;
  Buffer in_buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool past_end_ = false;
  bool started_ = false;
  Code fault_ = Code::ok;
  CPpmd7 ppmd_;
  ByteIn byte_in_;
};

}  // namespace

Code make_ppmd(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out) {
  auto s = std::make_unique<PpmdSource>(std::move(in), size, ctx.memory);
  Code r = s->init(c.props);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
