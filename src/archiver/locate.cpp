#include "archiver/locate.h"

#include <algorithm>
#include <cstring>

#include "7zCrc.h"
#include "archiver/archive.h"

namespace qvx::arc {
namespace {

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kSignatureHeaderSize = 32;
constexpr std::size_t kScanChunk = 1u << 20;
// Bytes read to check candidate headers in one search: a file packed with decoys whose start
// headers are valid cannot make the search read without end.
constexpr std::uint64_t kValidationBudget = 256ull << 20;

std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t get64(const std::uint8_t* p) { return get32(p) | static_cast<std::uint64_t>(get32(p + 4)) << 32; }

class Search {
 public:
  Search(InStream& in, Located& out) : in_(in), out_(out) {}

  // True when the candidate at pos is an archive (out_ filled).
  bool try_at(std::uint64_t pos) {
    std::uint8_t h[kSignatureHeaderSize];
    if (pos > in_.size() || in_.size() - pos < kSignatureHeaderSize || !read_exact(in_, pos, h, sizeof h)) return false;
    if (std::memcmp(h, kSignature, 6) != 0 || h[6] != 0) return false;
    if (CrcCalc(h + 12, 20) != get32(h + 8)) return false;
    std::uint64_t next_offset = get64(h + 12), next_size = get64(h + 20);
    std::uint32_t next_crc = get32(h + 28);
    std::uint64_t after = pos + kSignatureHeaderSize;
    std::uint64_t room = in_.size() - after;
    if (next_size == 0) {
      // An empty archive (7-Zip writes no header at all); only believable at the very start.
      if (pos == 0 && next_offset == 0 && next_crc == 0) {
        out_.start = pos;
        out_.header.clear();
        return true;
      }
      return note(Code::header_broken);
    }
    if (next_size > kMaxHeaderSize || next_offset > room || next_size > room - next_offset) return note(Code::header_broken);
    if (next_size > budget_) {
      budget_ = 0;
      return false;
    }
    budget_ -= next_size;
    std::vector<std::uint8_t> header;
    header.resize(static_cast<std::size_t>(next_size));
    if (!read_exact(in_, after + next_offset, header.data(), header.size())) return note(Code::header_broken);
    if (CrcCalc(header.data(), header.size()) != next_crc) return note(Code::header_crc);
    if (header[0] != 0x01 && header[0] != 0x17) return note(Code::header_broken);
    out_.start = pos;
    out_.header = std::move(header);
    return true;
  }

  // Scans [from, to) for signatures; true when one of them is an archive.
  bool scan(std::uint64_t from, std::uint64_t to) {
    // No larger than what is left to read: a small input costs no zero-filled megabyte.
    const std::uint64_t left = in_.size() > from ? in_.size() - from : 0;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk + 5, left)));
    std::uint64_t at = from;
    while (at < to && budget_ > 0) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), in_.size() - at));
      if (want < 6) return false;
      if (!read_exact(in_, at, buf.data(), want)) return false;
      std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(want - 5, to - at));
      const std::uint8_t* p = buf.data();
      const std::uint8_t* end = buf.data() + limit;
      while (p < end) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, kSignature[0], static_cast<std::size_t>(end - p)));
        if (!p) break;
        std::uint64_t pos = at + static_cast<std::uint64_t>(p - buf.data());
        if (pos != 0 && std::memcmp(p, kSignature, 6) == 0 && try_at(pos)) return true;  // 0 was tried first
        ++p;
      }
      at += limit;
    }
    return false;
  }

  Code failure() const { return first_failure_; }

 private:
  bool note(Code c) {
    if (first_failure_ == Code::not_archive) first_failure_ = c;
    return false;
  }

  InStream& in_;
  Located& out_;
  std::uint64_t budget_ = kValidationBudget;
  Code first_failure_ = Code::not_archive;
};

}  // namespace

std::uint64_t pe_overlay_offset(InStream& in) {
  std::uint8_t dos[64];
  if (!read_exact(in, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return 0;
  std::uint64_t pe = get32(dos + 0x3C);
  std::uint8_t coff[24];
  if (!read_exact(in, pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return 0;
  unsigned sections = coff[6] | coff[7] << 8;
  unsigned optional_size = coff[20] | coff[21] << 8;
  std::uint64_t table = pe + 24 + optional_size;
  std::uint64_t end = 0;
  for (unsigned i = 0; i < sections && i < 96; ++i) {
    std::uint8_t s[40];
    if (!read_exact(in, table + 40ull * i, s, sizeof s)) return 0;
    std::uint64_t raw_size = get32(s + 16), raw_ptr = get32(s + 20);
    if (raw_size) end = std::max(end, raw_ptr + raw_size);
  }
  return std::min(end, in.size());
}

Code locate_archive(InStream& in, Located& out) {
  Search s(in, out);
  if (s.try_at(0)) return Code::ok;
  std::uint64_t overlay = pe_overlay_offset(in);
  if (s.scan(overlay, in.size())) return Code::ok;
  // The archive may also sit inside the image (a resource); decoys there are rejected as above.
  if (overlay > 0 && s.scan(0, overlay)) return Code::ok;
  return s.failure();
}

}  // namespace qvx::arc
