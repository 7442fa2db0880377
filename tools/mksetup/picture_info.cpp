#include "picture_info.h"

namespace qvx::mksetup {
namespace {

std::uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The size from the first start-of-frame segment of a JPEG.
void jpeg_size(std::string_view b, PictureInfo& info) {
  std::size_t at = 2;
  // The furthest byte read below is at + 8, the low byte of the width.
  while (at + 9 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    // A marker may be preceded by extra 0xFF fill bytes; step over them one at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const std::uint32_t length = be16(b, at + 2);
    // C4, C8 and CC lie in the same range but are not frame headers: C4 holds Huffman tables and
    // CC arithmetic coding settings.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      info.height = static_cast<int>(be16(b, at + 5));
      info.width = static_cast<int>(be16(b, at + 7));
      return;
    }
    if (length < 2) return;
    // The length counts its own two bytes but not the marker's, so a segment at 2 with length 16
    // is followed by one at 20. A length below 2 is impossible and ends the search.
    at += 2 + length;
  }
}

void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

}  // namespace

PictureInfo picture_info(std::string_view b) {
  PictureInfo info;
  if (b.size() >= 24 && b.starts_with("\x89PNG\r\n\x1A\n")) {
    info.format = PictureFormat::png;
    info.width = static_cast<int>(be32(b, 16));
    info.height = static_cast<int>(be32(b, 20));
  } else if (b.size() >= 4 && b.starts_with("\xFF\xD8\xFF")) {
    info.format = PictureFormat::jpeg;
    jpeg_size(b, info);
  } else if (b.size() >= 26 && b.starts_with("BM")) {
    info.format = PictureFormat::bmp;
    info.width = static_cast<int>(le32(b, 18));
    // A negative height marks rows stored top down; the lowest one has no positive counterpart.
    const auto h = static_cast<std::int32_t>(le32(b, 22));
    info.height = h == INT32_MIN ? 0 : h < 0 ? -h : h;
  } else if (b.size() >= 10 && (b.starts_with("GIF87a") || b.starts_with("GIF89a"))) {
    info.format = PictureFormat::gif;
    info.width = static_cast<int>(le16(b, 6));
    info.height = static_cast<int>(le16(b, 8));
  }
  return info;
}

bool is_icon_file(std::string_view b) {
  if (b.size() < 6 || le16(b, 0) != 0 || le16(b, 2) != 1) return false;
  const std::uint32_t n = le16(b, 4);
  if (n == 0 || b.size() < 6 + 16ull * n) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t size = le32(b, 6 + 16 * i + 8);
    const std::uint64_t offset = le32(b, 6 + 16 * i + 12);
    // Both values are 64-bit, so the sum of two 32-bit fields cannot wrap round.
    if (size == 0 || offset + size > b.size()) return false;
  }
  return true;
}

std::string gradient_bmp(int width, int height, std::uint32_t top, std::uint32_t bottom) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, rounded up to 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
  std::string s;
  s += "BM";
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header.
  put32(s, 54 + pixels);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, static_cast<std::uint32_t>(width));
  put32(s, static_cast<std::uint32_t>(height));
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);
  put32(s, pixels);
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  // Rows are stored bottom up.
  for (int y = height - 1; y >= 0; --y) {
    // Runs from 0 in the top row to 255 in the bottom one; with a height of 3 the middle row gets
    // 127. A single row takes the top colour, which avoids dividing by zero.
    const int t = height > 1 ? y * 255 / (height - 1) : 0;
    auto mix = [&](int shift) {
      const int a = static_cast<int>((top >> shift) & 0xFF), z = static_cast<int>((bottom >> shift) & 0xFF);
      return static_cast<char>(a + (z - a) * t / 255);
    };
    std::string row;
    for (int x = 0; x < width; ++x) {
      // The colours are 0xRRGGBB but BMP stores blue first, hence shifts 0, 8, 16.
      row.push_back(mix(0));
      row.push_back(mix(8));
      row.push_back(mix(16));
    }
    row.resize(stride, '\0');
    s += row;
  }
  return s;
}

}  // namespace qvx::mksetup
