// What the engine knows about an opened 7z archive: the folders (coder graphs and their pack
// streams), the unpacked streams inside each folder, and the entries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archiver/byte_reader.h"
#include "archiver/result.h"

namespace qvx::arc {

namespace method {
constexpr std::uint64_t kCopy = 0x00;
constexpr std::uint64_t kDelta = 0x03;
constexpr std::uint64_t kArm64 = 0x0A;
constexpr std::uint64_t kLzma2 = 0x21;
constexpr std::uint64_t kLzma = 0x030101;
constexpr std::uint64_t kPpmd = 0x030401;
constexpr std::uint64_t kBcj = 0x03030103;
constexpr std::uint64_t kBcj2 = 0x0303011B;
constexpr std::uint64_t kAes = 0x06F10701;
}  // namespace method

struct Coder {
  std::uint64_t method = 0;
  bool method_known_size = true;  // false for ids longer than 8 bytes: never a method of ours
  std::uint32_t num_in = 1;       // packed side
  std::uint32_t num_out = 1;      // unpacked side
  std::vector<std::uint8_t> props;
};

struct BindPair {
  std::uint32_t in_index;   // a coder input ...
  std::uint32_t out_index;  // ... fed by this coder output
};

struct Folder {
  std::vector<Coder> coders;
  std::vector<BindPair> binds;
  std::vector<std::uint32_t> packed_inputs;  // coder input index of each pack stream
  std::vector<std::uint64_t> unpack_sizes;   // one per coder output
  std::optional<std::uint32_t> crc;
  std::uint32_t first_pack = 0;   // index into Archive::pack
  std::uint32_t main_out = 0;     // the output that is not bound: the folder's data
  std::uint32_t num_substreams = 1;
  std::uint32_t first_substream = 0;
  std::uint64_t unpack_size() const { return unpack_sizes[main_out]; }
  bool uses(std::uint64_t m) const {
    for (const auto& c : coders)
      if (c.method == m) return true;
    return false;
  }
};

struct PackStream {
  std::uint64_t offset;  // absolute offset in the input
  std::uint64_t size;
};

struct Substream {
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crc;
};

struct StreamsInfo {
  std::vector<PackStream> pack;
  std::vector<Folder> folders;
  std::vector<Substream> substreams;
};

struct Entry {
  std::u16string name;
  bool has_stream = false;
  bool is_dir = false;
  bool is_anti = false;
  std::optional<std::uint64_t> mtime;  // FILETIME units
  std::optional<std::uint32_t> attrib;
  std::uint32_t folder = 0;     // when has_stream
  std::uint32_t substream = 0;  // index into StreamsInfo::substreams
};

struct Archive {
  std::uint64_t start = 0;  // offset of the signature header in the input
  StreamsInfo streams;
  std::vector<Entry> entries;
};

// Header limits that keep hostile input from making us allocate without bound.
constexpr std::uint64_t kMaxHeaderSize = 64u << 20;
constexpr std::uint32_t kMaxCoders = 64;
constexpr std::uint32_t kMaxCoderStreams = 64;
constexpr std::uint64_t kMaxFolders = 1u << 20;
constexpr std::uint64_t kMaxEntries = 1u << 22;

// Reads a StreamsInfo record (after its property id) into out. base is the absolute offset the
// pack positions count from; input_size bounds the pack streams. Gives header_broken on
// malformed input.
[[nodiscard]] Code parse_streams_info(ByteReader& r, std::uint64_t base, std::uint64_t input_size,
                                      StreamsInfo& out);

// Parses a plain header (the reader stands after property id 0x01). Gives header_broken when
// malformed.
[[nodiscard]] Code parse_header(ByteReader& r, std::uint64_t base, std::uint64_t input_size,
                                Archive& out);

}  // namespace qvx::arc
