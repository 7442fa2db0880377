// The package block reader against a plain search. The reader works in windows (15 MiB forward,
// 5 MiB for the stub image, reverse ones growing from 64 KiB) with a kept tail for markers cut by
// a window edge. Here the same code runs with windows of a few bytes, chosen by the input, so an
// input of a few hundred bytes crosses dozens of edges in every read and each run takes
// microseconds; walking the program's megabyte windows made it about a hundred runs a second.
// The fuzz bytes are also placed inside a file of zero bytes where an edge falls at a chosen
// offset of them: forward, reverse and stub-image edges each get a layout, and the reads an
// input's layout does not place run over its bytes alone (the stub image then from a MemoryFile,
// as the program reads it). No marker holds a zero byte, so every marker lies inside the fuzz
// bytes and the plain search needs only them and their place.
//
// Input: layout byte (low two bits: the layout; the rest: the window sizes), edge offset byte,
// then the start and end markers (empty: the payload markers) and the bytes of the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/byte_file.h"
#include "core/package_blocks.h"
#include "fuzz_support.h"

using namespace qvx;
using namespace qvx::blocks;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A read-only file of `total` bytes: zeros, with `content` at `at`.
class ZeroFile final : public ByteFile {
 public:
  ZeroFile(std::string_view content, std::uint64_t at, std::uint64_t total)
      : content_(content), at_(at), total_(total) {}
  std::uint64_t size() override { return total_; }
  bool seek(std::uint64_t offset) override {
    if (offset > total_) return false;
    pos_ = offset;
    return true;
  }
  std::size_t read(char* into, std::size_t n) override {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, total_ - pos_));
    std::memset(into, 0, n);
    const std::uint64_t from = std::max(pos_, at_);
    const std::uint64_t to = std::min(pos_ + n, at_ + content_.size());
    if (from < to) std::memcpy(into + (from - pos_), content_.data() + (from - at_), to - from);
    pos_ += n;
    return n;
  }
  bool write(std::string_view) override { return false; }

 private:
  std::string_view content_;
  std::uint64_t at_, total_, pos_ = 0;
};

struct Placed {
  std::string_view content;
  std::uint64_t at = 0;
  std::uint64_t total = 0;
  ZeroFile file() const { return ZeroFile(content, at, total); }
};

// Whether bytes are `zeros_before` zero bytes, then `middle`, then zero bytes to `size`.
bool is_placed(std::string_view bytes, std::uint64_t zeros_before, std::string_view middle, std::uint64_t size) {
  if (bytes.size() != size || zeros_before + middle.size() > size) return false;
  const auto zeros = [](std::string_view s) { return std::all_of(s.begin(), s.end(), [](char c) { return c == '\0'; }); };
  return zeros(bytes.substr(0, zeros_before)) && bytes.substr(zeros_before, middle.size()) == middle &&
         zeros(bytes.substr(zeros_before + middle.size()));
}

Bytes suffixed(std::string_view marker) { return Bytes(marker) + '\x01'; }

// Markers of our own choosing (the program's are fixed texts without one) hold no zero byte.
Bytes marker(std::string_view text) {
  Bytes m(text.substr(0, 64));
  std::replace(m.begin(), m.end(), '\0', '0');
  return m;
}

Bytes forward_oracle(std::string_view content, std::string_view start, std::string_view end) {
  const Bytes s = suffixed(start), e = suffixed(end);
  const std::size_t p = content.find(s);
  if (p == npos) return {};
  const std::size_t q = content.find(e, p + s.size());
  if (q == npos) return {};
  return Bytes(content.substr(p + s.size(), q - p - s.size()));
}

// The copy runs from the start marker to the end of the window that completes the end marker, or
// to the end of the file without one; nothing without a start marker.
bool copy_as_expected(std::string_view copy, const Placed& f, std::string_view start, std::string_view end,
                      std::uint64_t window) {
  const Bytes s = suffixed(start), e = suffixed(end);
  const std::size_t p = f.content.find(s);
  if (p == npos) return copy.empty();
  const std::size_t q = f.content.find(e, p + s.size());
  std::uint64_t copy_end = f.total;
  if (q != npos) {
    const std::uint64_t last = f.at + q + e.size() - 1;
    copy_end = std::min<std::uint64_t>((last / window + 1) * window, f.total);
  }
  const std::uint64_t size = copy_end - (f.at + p);
  return is_placed(copy, 0, f.content.substr(p, static_cast<std::size_t>(std::min<std::uint64_t>(size, f.content.size() - p))), size);
}

// The last occurrence, by forward searches: rfind compares at every position.
std::size_t last_of(std::string_view hay, std::string_view needle) {
  std::size_t last = npos;
  for (std::size_t p = hay.find(needle); p != npos; p = hay.find(needle, p + 1)) last = p;
  return last;
}

Bytes reverse_oracle(std::string_view content, std::string_view end, std::string_view start) {
  const Bytes x = suffixed(end), y = suffixed(start);
  const std::size_t at = last_of(content, x);
  if (at == npos) return {};
  const std::size_t g = last_of(content.substr(0, at), y);
  if (g == npos) return {};
  return Bytes(content.substr(g + y.size(), at - g - y.size()));
}

// Everything in front of the first start marker but the byte just before it.
bool stub_as_expected(std::string_view stub, const Placed& f, std::string_view start) {
  const std::size_t a = f.content.find(suffixed(start));
  if (a == npos || f.at + a == 0) return stub.empty();
  const std::uint64_t size = f.at + a - 1;
  // A marker at the content's start leaves only zero bytes, one fewer than lie in front of it.
  return is_placed(stub, std::min(f.at, size), f.content.substr(0, a == 0 ? 0 : a - 1), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t layout = fuzz::take_byte(data, size);
  const std::uint8_t edge = fuzz::take_byte(data, size);
  const auto t = fuzz::split_input(data, size, 3);
  const Bytes start = t[0].empty() ? Bytes(kPayloadStart) : marker(t[0]);
  const Bytes end = t[1].empty() ? Bytes(kPayloadEnd) : marker(t[1]);
  const std::string_view content = t[2];
  const std::uint64_t cut = content.empty() ? 0 : edge % (content.size() + 1);
  // Windows of 1 to 64 bytes: smaller than the markers too, so a marker can span three of them.
  const std::uint64_t scale = layout >> 2;
  WindowSizes sizes;
  sizes.forward = 1 + scale;
  sizes.forward_piece = 1 + edge % sizes.forward;
  sizes.stub = 1 + (scale * 7) % 64;
  sizes.reverse_first = 1 + scale / 4;

  const Placed alone{content, 0, content.size()};
  Placed forward = alone, reverse = alone, stub = alone;
  // Behind leading zero windows, with an edge `cut` bytes into the content.
  const auto at_edge = [&](std::uint64_t window) {
    const std::uint64_t at = window * 2 - cut % window;
    return Placed{content, at, at + content.size()};
  };
  switch (layout % 4) {
    case 1:
      forward = at_edge(sizes.forward);
      break;
    case 2:
      stub = at_edge(sizes.stub);
      break;
    case 3:  // reverse windows are counted from the end; the first one is the smallest
      reverse = {content, 0, std::max<std::uint64_t>(sizes.reverse_first * 5 + cut, content.size())};
      break;
    default:
      break;
  }

  {
    ZeroFile f = forward.file();
    int last_percent = 0;
    const Bytes got = forward_block_read(
        f, start, end, nullptr,
        [&](int percent) {
          FUZZ_CHECK(percent >= last_percent && percent <= 100);
          last_percent = percent;
        },
        sizes);
    FUZZ_CHECK(got == forward_oracle(content, start, end));
  }
  {
    ZeroFile f = forward.file();
    MemoryFile copy;
    FUZZ_CHECK(forward_block_read(f, start, end, &copy, {}, sizes).empty());
    FUZZ_CHECK(copy_as_expected(copy.bytes(), forward, start, end, sizes.forward));
  }
  {
    ZeroFile f = reverse.file();
    FUZZ_CHECK(reverse_block_read(f, end, start, sizes) == reverse_oracle(content, end, start));
  }
  if (stub.total == content.size()) {
    MemoryFile f{Bytes(content)};
    FUZZ_CHECK(stub_as_expected(stub_image_read(f, start, sizes), stub, start));
  } else {
    ZeroFile f = stub.file();
    FUZZ_CHECK(stub_as_expected(stub_image_read(f, start, sizes), stub, start));
  }
  return 0;
}
