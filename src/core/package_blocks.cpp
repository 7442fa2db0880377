#include "core/package_blocks.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qvx::blocks {
namespace {

Bytes suffixed(std::string_view marker) {
  Bytes s(marker);
  s.push_back('\x01');
  return s;
}

// Reads exactly n bytes unless the file ends first; a failed read gives what arrived so far.
Bytes read_window(ByteFile& file, std::uint64_t n) {
  Bytes window(static_cast<std::size_t>(n), '\0');
  std::size_t got = 0;
  while (got < window.size()) {
    std::size_t r = file.read(window.data() + got, window.size() - got);
    if (r == 0) break;
    got += r;
  }
  window.resize(got);
  return window;
}

Bytes read_at(ByteFile& file, std::uint64_t offset, std::uint64_t n) {
  if (n > 0x7FFFFFFFull || !file.seek(offset)) return {};
  return read_window(file, n);
}

// A search buffer: the tail of the previous window followed by the current window, in one
// allocation that is reused, so a 15 MiB window costs 15 MiB however long the file is. Nothing
// is zero-filled: every window is read straight into place.
class Window {
 public:
  // Reads the next n bytes behind the kept tail.
  void fill_forward(ByteFile& file, std::uint64_t n) {
    const std::size_t need = keep_len_ + static_cast<std::size_t>(n);
    if (need > capacity_) {
      std::unique_ptr<char[]> grown(new char[need]);
      if (keep_len_ > 0) std::memcpy(grown.get(), buf_.get(), keep_len_);
      buf_ = std::move(grown);
      capacity_ = need;
    }
    std::size_t got = 0;
    while (got < n) {
      std::size_t r = file.read(buf_.get() + keep_len_ + got, static_cast<std::size_t>(n) - got);
      if (r == 0) break;
      got += r;
    }
    len_ = keep_len_ + got;
  }
  std::string_view view() const { return {buf_.get(), len_}; }
  std::string_view fresh() const { return view().substr(keep_len_); }
  std::size_t kept() const { return keep_len_; }
  // Keeps the last n bytes for the next window.
  void keep_tail(std::size_t n) {
    n = std::min(n, len_);
    if (n > 0) std::memmove(buf_.get(), buf_.get() + len_ - n, n);
    len_ = keep_len_ = n;
  }

 private:
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t len_ = 0;
  std::size_t keep_len_ = 0;
};

std::uint16_t pair_at(const unsigned char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Every occurrence of an m-byte marker holds one of its two-byte pairs at a position that is a
// multiple of m - 1 behind `from`, so the search only looks at those positions: one load and one
// table look-up each, independent of each other, eight at a time, nearly all of them answered
// "no pair of the marker here". Only a pair the marker has leads to comparing the whole marker.
// Positions are probed in order and each probe's candidates lie before the next probe's, so the
// first match found is the first one.
MarkerFinder::MarkerFinder(std::string_view marker) : marker_(marker) {
  if (marker_.size() < 3) return;
  pairs_.reset(new unsigned char[65536 / 8]());
  for (std::size_t j = 0; j + 1 < marker_.size(); ++j) {
    const std::uint16_t v = pair_at(reinterpret_cast<const unsigned char*>(marker_.data()) + j);
    pairs_[v >> 3] |= static_cast<unsigned char>(1u << (v & 7));
  }
}

std::size_t MarkerFinder::find(std::string_view hay, std::size_t from) const {
  const std::size_t m = marker_.size();
  const std::size_t n = hay.size();
  if (from > n || n - from < m) return std::string_view::npos;
  if (!pairs_) return hay.find(marker_, from);

  const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
  const auto* k = reinterpret_cast<const unsigned char*>(marker_.data());
  const unsigned char* pairs = pairs_.get();
  const auto has = [&](std::size_t t) {
    const std::uint16_t v = pair_at(h + t);
    return (pairs[v >> 3] >> (v & 7)) & 1;
  };
  // The candidates of the probe at t, earliest first: the marker may hold the pair at several
  // places, and the one furthest in gives the earliest start.
  const auto match = [&](std::size_t t) {
    const std::uint16_t v = pair_at(h + t);
    for (std::size_t j = m - 1; j-- > 0;) {
      if (pair_at(k + j) != v || t - from < j) continue;
      const std::size_t start = t - j;
      if (start + m <= n && std::memcmp(h + start, k, m) == 0) return start;
    }
    return std::string_view::npos;
  };
  const std::size_t d = m - 1;
  std::size_t t = from;
  for (;;) {
    while (t + 7 * d + 2 <= n && !(has(t) | has(t + d) | has(t + 2 * d) | has(t + 3 * d) | has(t + 4 * d) |
                                   has(t + 5 * d) | has(t + 6 * d) | has(t + 7 * d))) {
      t += 8 * d;
    }
    if (t + 2 > n) break;
    if (has(t)) {
      const std::size_t at = match(t);
      if (at != std::string_view::npos) return at;
    }
    t += d;
  }
  return std::string_view::npos;
}

Bytes forward_block_read(ByteFile& file, std::string_view start, std::string_view end,
                         ByteFile* copy_to, const ProgressFn& progress, const WindowSizes& sizes) {
  const Bytes s = suffixed(start);
  const Bytes e = suffixed(end);
  const std::uint64_t size = file.size();
  if (!file.seek(0)) return {};
  const MarkerFinder find_start(s);
  const MarkerFinder find_end(e);

  bool have_start = false;
  bool have_end = false;         // copy mode: the rest of this window still goes to the copy
  std::uint64_t content_at = 0;  // file offset of the first content byte
  // The tail of the previous piece stays in front of the next one so that a marker cut by a
  // boundary is still seen. Reads stay sequential; only the searches look wider.
  const std::size_t keep = std::max(s.size(), e.size()) - 1;
  Window win;
  for (std::uint64_t w = 0; w < size; w += sizes.forward) {
    // A window is read and searched in pieces that stay in the processor's cache; what the
    // caller sees (the copy up to the end of the window, progress per window) is the window's.
    const std::uint64_t window_end = std::min(w + sizes.forward, size);
    for (std::uint64_t piece = w; piece < window_end; piece += sizes.forward_piece) {
      win.fill_forward(file, std::min(sizes.forward_piece, window_end - piece));
      const std::string_view view = win.view();
      const std::uint64_t view_at = piece - win.kept();
      if (have_end) {
        if (!copy_to->write(win.fresh())) return {};
        win.keep_tail(keep);
        continue;
      }

      std::size_t search_from = 0;
      if (!have_start) {
        std::size_t p = find_start.find(view);
        if (p != std::string_view::npos) {
          have_start = true;
          content_at = view_at + p + s.size();
          search_from = p + s.size();
          if (copy_to && !copy_to->write(view.substr(p))) return {};
        }
      } else if (copy_to) {
        if (!copy_to->write(win.fresh())) return {};
      }

      if (have_start) {
        // The end marker counts only behind the start marker's suffix.
        const std::size_t floor =
            content_at > view_at ? static_cast<std::size_t>(content_at - view_at) : 0;
        std::size_t q = find_end.find(view, std::max(search_from, floor));
        if (q != std::string_view::npos) {
          if (!copy_to) return read_at(file, content_at, view_at + q - content_at);
          have_end = true;
        }
      }
      win.keep_tail(keep);
    }
    if (have_end) return {};
    if (progress) {
      progress(static_cast<int>(static_cast<double>(w + 1) / static_cast<double>(size) * 100.0));
    }
  }
  return {};
}

Bytes reverse_block_read(ByteFile& file, std::string_view end, std::string_view start,
                         const WindowSizes& sizes) {
  const Bytes x = suffixed(end);
  const Bytes y = suffixed(start);
  const std::uint64_t size = file.size();
  const std::size_t keep = std::max(x.size(), y.size()) - 1;

  bool have_end = false;
  std::uint64_t x_at = 0;
  Bytes buf;    // this window followed by the first bytes of the later one
  Bytes carry;  // the first bytes of the later window, for markers cut by a boundary
  std::uint64_t window = sizes.reverse_first;
  for (std::uint64_t d = size; d > 0; window = std::min(window * 4, sizes.forward)) {
    const std::uint64_t u = d > window ? d - window : 0;
    buf.resize(static_cast<std::size_t>(d - u));
    std::size_t got = 0;
    if (file.seek(u)) {
      while (got < buf.size()) {
        std::size_t r = file.read(buf.data() + got, buf.size() - got);
        if (r == 0) break;
        got += r;
      }
    }
    buf.resize(got);
    buf += carry;
    const std::string_view view = buf;
    if (!have_end) {
      std::size_t p = view.rfind(x);
      if (p != std::string_view::npos) {
        have_end = true;
        x_at = u + p;
      }
    }
    if (have_end) {
      // Only a start marker in front of the end marker opens this block.
      const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(x_at - u, view.size()));
      std::size_t q = view.substr(0, limit).rfind(y);
      if (q != std::string_view::npos) {
        const std::uint64_t g = u + q;
        return read_at(file, g + y.size(), x_at - g - y.size());
      }
    }
    carry.assign(view.substr(0, std::min(keep, view.size())));
    d = u;
  }
  return {};
}

Bytes stub_image_read(ByteFile& file, std::string_view start, const WindowSizes& sizes) {
  const Bytes m = suffixed(start);
  const std::uint64_t size = file.size();
  if (!file.seek(0)) return {};
  const MarkerFinder find_m(m);
  Window win;
  for (std::uint64_t w = 0; w < size; w += sizes.stub) {
    win.fill_forward(file, std::min(sizes.stub, size - w));
    const std::uint64_t view_at = w - win.kept();
    std::size_t p = find_m.find(win.view());
    if (p != std::string_view::npos) {
      const std::uint64_t a = view_at + p;
      if (a == 0) return {};
      return read_at(file, 0, a - 1);
    }
    win.keep_tail(m.size() - 1);
  }
  return {};
}

Bytes make_block(std::string_view start, std::string_view content, std::string_view end) {
  Bytes out;
  out.reserve(start.size() + content.size() + end.size() + 3);
  out.push_back('\0');
  out.append(start);
  out.push_back('\x01');
  out.append(content);
  out.append(end);
  out.push_back('\x01');
  return out;
}

}  // namespace qvx::blocks
