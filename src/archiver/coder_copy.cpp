// The pack stream reader and the Copy method.
#include <algorithm>

#include "archiver/source.h"

namespace qvx::arc {
namespace {

// Supplies the raw bytes at the bottom of a decoder chain and passes through data stored without
// compression. PackSource reads its own range of the input by absolute offset, and CopySource caps
// another source at the coder's output size. Both report a clean end as ok with got at 0, and
// input that stops early as file_crc. The InStream is held by reference, so it must outlive the
// source.
class PackSource final : public Source {
 public:
  PackSource(InStream& in, PackStream p) : in_(in), at_(p.offset), left_(p.size) {}
  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (left_ == 0) return Code::ok;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    if (!in_.read_at(at_, buf, want, got) || got == 0) return Code::file_crc;  // truncated input
    at_ += got;
    left_ -= got;
    return Code::ok;
  }

 private:
  InStream& in_;
  std::uint64_t at_;
  std::uint64_t left_;
};

class CopySource final : public Source {
 public:
  CopySource(SourcePtr in, std::uint64_t size) : in_(std::move(in)), left_(size) {}
  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (left_ == 0) return Code::ok;
    // A short read is fine: only got is subtracted, and the caller asks again.
    Code c = in_->read(buf, static_cast<std::size_t>(std::min<std::uint64_t>(n, left_)), got);
    if (failed(c)) return c;
    if (got == 0) return Code::file_crc;
    left_ -= got;
    return Code::ok;
  }

 private:
  SourcePtr in_;
  std::uint64_t left_;
};

}  // namespace

Code make_pack_source(InStream& in, const PackStream& pack, SourcePtr& out) {
  out = std::make_unique<PackSource>(in, pack);
  return Code::ok;
}

Code make_copy(SourcePtr in, std::uint64_t size, SourcePtr& out) {
  out = std::make_unique<CopySource>(std::move(in), size);
  return Code::ok;
}

}  // namespace qvx::arc
