/*
 * Bytes are fetched by absolute offset, with no position kept between calls. A read_at may come up
 * short at the end of the data or of a volume. read_exact therefore asks again until n bytes have
 * arrived, and fails on a read of 0 bytes, which would otherwise loop forever.
 */
#include "archiver/in_stream.h"

#include <algorithm>
#include <cstring>

namespace qvx::arc {

bool read_exact(InStream& in, std::uint64_t offset, std::uint8_t* into, std::size_t n) {
  while (n > 0) {
    std::size_t got = 0;
    if (!in.read_at(offset, into, n, got) || got == 0) return false;
    offset += got;
    into += got;
    n -= got;
  }
  return true;
}

bool MemoryInStream::read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n,
                             std::size_t& got) {
  got = 0;
  if (offset >= bytes_.size()) return true;
  got = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - offset));
  std::memcpy(into, bytes_.data() + offset, got);
  return true;
}

ConcatInStream::ConcatInStream(std::vector<std::unique_ptr<InStream>> parts)
    : parts_(std::move(parts)) {
  for (auto& p : parts_) {
    starts_.push_back(total_);
    total_ += p->size();
  }
}

bool ConcatInStream::read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n,
                             std::size_t& got) {
  got = 0;
  if (offset >= total_ || n == 0) return true;
  // upper_bound finds the first part that starts after offset, so the one before it holds the
  // byte: with parts of 100 and 50 bytes, offset 120 gives part 1, byte 20.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  std::size_t i = static_cast<std::size_t>(it - starts_.begin()) - 1;
  // Stay within one part: a short read at a volume boundary is fine, read_exact loops.
  for (; i < parts_.size(); ++i) {
    std::uint64_t inside = offset - starts_[i];
    if (inside < parts_[i]->size()) break;
  }
  if (i == parts_.size()) return true;
  std::uint64_t inside = offset - starts_[i];
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[i]->size() - inside));
  return parts_[i]->read_at(inside, into, want, got);
}

}  // namespace qvx::arc
