/*
 * Turns an input into a parsed Archive, unwrapping encoded headers on the way. The first byte of
 * the located header picks the path: a plain header goes to the parser, an encoded one describes a
 * folder that is unpacked in memory and becomes the next header to look at. This repeats until a
 * plain header, a failure or the level limit.
 */
#include "archiver/open_archive.h"

#include "7zCrc.h"
#include "archiver/locate.h"

namespace qvx::arc {
namespace {

constexpr std::uint8_t kHeader = 0x01;
constexpr std::uint8_t kEncodedHeader = 0x17;
// 7-Zip writes at most one level of encoded header; a few more are tolerated, a loop is not.
constexpr int kMaxHeaderLevels = 4;

}  // namespace

Code decode_folder_to_memory(const StreamsInfo& s, std::size_t folder, DecodeContext& ctx,
                             std::vector<std::uint8_t>& out) {
  const Folder& f = s.folders[folder];
  // The size is the archive's own claim, so it is bounded before the resize below allocates it.
  if (f.unpack_size() > kMaxHeaderSize) return Code::header_broken;
  SourcePtr src;
  Code c = make_folder_source(s, folder, ctx, src);
  if (failed(c)) return c;
  out.resize(static_cast<std::size_t>(f.unpack_size()));
  std::size_t have = 0;
  while (have < out.size()) {
    std::size_t got = 0;
    c = src->read(out.data() + have, out.size() - have, got);
    if (failed(c)) return c;
    // A source that ends early without an error counts as damaged data; without this the loop
    // would not end.
    if (got == 0) return Code::file_crc;
    have += got;
  }
  if (f.crc && CrcCalc(out.data(), out.size()) != *f.crc) return Code::file_crc;
  return Code::ok;
}

Code open_archive(DecodeContext& ctx, Archive& out) {
  Located loc;
  Code c = locate_archive(ctx.in, loc);
  if (failed(c)) return c;
  out = Archive{};
  out.start = loc.start;
  // An empty archive has no header to parse, so out keeps its defaults apart from start.
  if (loc.header.empty()) return Code::ok;
  // Offsets in a 7z header count from the end of the 32-byte signature header, wherever in the
  // file that lies.
  const std::uint64_t base = loc.start + 32;
  std::vector<std::uint8_t> header = std::move(loc.header);
  for (int level = 0; level < kMaxHeaderLevels; ++level) {
    ByteReader r(header);
    std::uint8_t t = r.byte();
    if (t == kHeader) return parse_header(r, base, ctx.in.size(), out);
    if (t != kEncodedHeader) return Code::header_broken;
    StreamsInfo s;
    if (failed(parse_streams_info(r, base, ctx.in.size(), s)) || s.folders.empty()) return Code::header_broken;
    std::vector<std::uint8_t> decoded;
    c = decode_folder_to_memory(s, 0, ctx, decoded);
    if (c == Code::file_crc) {
      // Without a check value in 7zAES, a wrong password is only seen as a corrupt header.
      return s.folders[0].uses(method::kAes) ? Code::password : Code::header_crc;
    }
    if (failed(c)) return c;
    if (decoded.empty()) return Code::header_broken;
    header = std::move(decoded);
  }
  return Code::header_broken;
}

}  // namespace qvx::arc
