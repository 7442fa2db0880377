// Filters that transform data in place: BCJ (x86), ARM64 and Delta. A converter may leave the
// last few bytes of a buffer for the next call (an instruction can straddle it); at the end of
// the stream those bytes pass unchanged, as the encoder left them.
#include <algorithm>
#include <cstring>

#include "Bra.h"
#include "Delta.h"
#include "archiver/source.h"

namespace qvx::arc {
namespace {

class FilterSource final : public Source {
 public:
  FilterSource(SourcePtr in, std::uint64_t size, std::uint64_t method)
      : in_(std::move(in)), left_(size), method_(method) {
    Delta_Init(delta_state_);
  }

  Code init(const std::vector<std::uint8_t>& props, MemoryBudget& m) {
    if (method_ == method::kDelta) {
      if (props.size() != 1) return Code::not_support;
      delta_ = props[0] + 1u;
    } else if (props.size() == 4) {
      // A start offset for the instruction counter.
      pc_ = props[0] | props[1] << 8 | props[2] << 16 | static_cast<std::uint32_t>(props[3]) << 24;
      if (method_ == method::kArm64 && (pc_ & 3)) return Code::not_support;
    } else if (!props.empty()) {
      return Code::not_support;
    }
    if (!buf_.allocate(m, kStreamBuffer)) return Code::no_memory;
    return Code::ok;
  }

  Code read(std::uint8_t* out, std::size_t n, std::size_t& got) override {
    got = 0;
    std::uint8_t* b = buf_.data();
    while (pos_ == converted_) {
      if (left_ == 0) return Code::ok;
      // Keep the unconverted tail and fill up behind it.
      std::memmove(b, b + converted_, end_ - converted_);
      end_ -= converted_;
      pos_ = converted_ = 0;
      if (!in_end_) {
        std::size_t g = 0;
        Code c = in_->read(b + end_, buf_.size() - end_, g);
        if (failed(c)) return c;
        in_end_ = g == 0;
        end_ += g;
      }
      if (end_ == 0) return Code::file_crc;  // the input ended before the promised size
      converted_ = convert(b, end_);
      if (in_end_) converted_ = end_;
      converted_ = static_cast<std::size_t>(std::min<std::uint64_t>(converted_, left_));
    }
    got = std::min(n, converted_ - pos_);
    std::memcpy(out, b + pos_, got);
    pos_ += got;
    left_ -= got;
    return Code::ok;
  }

 private:
  std::size_t convert(std::uint8_t* data, std::size_t size) {
    std::uint8_t* end = data + size;
    if (method_ == method::kDelta) {
      Delta_Decode(delta_state_, delta_, data, size);
      return size;
    }
    if (method_ == method::kBcj) end = z7_BranchConvSt_X86_Dec(data, size, pc_, &x86_state_);
    else end = z7_BranchConv_ARM64_Dec(data, size, pc_);
    std::size_t done = static_cast<std::size_t>(end - data);
    pc_ += static_cast<std::uint32_t>(done);
    return done;
  }

  SourcePtr in_;
  std::uint64_t left_;
  std::uint64_t method_;
  Buffer buf_;
  std::size_t pos_ = 0, converted_ = 0, end_ = 0;
  bool in_end_ = false;
  std::uint32_t pc_ = 0;
  std::uint32_t x86_state_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
  unsigned delta_ = 1;
  Byte delta_state_[DELTA_STATE_SIZE];
};

}  // namespace

Code make_branch_filter(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out) {
  auto s = std::make_unique<FilterSource>(std::move(in), size, c.method);
  Code r = s->init(c.props, ctx.memory);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
