// The 7z header: property records read through a bounds-checked reader. Every count is checked
// against the bytes that remain before anything is allocated for it.
#include <algorithm>

#include "archiver/archive.h"

namespace qvx::arc {
namespace {

namespace id {
constexpr std::uint8_t kEnd = 0x00, kArchiveProperties = 0x02, kAdditionalStreams = 0x03,
                       kMainStreams = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06,
                       kUnpackInfo = 0x07, kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A,
                       kFolder = 0x0B, kCodersUnpackSize = 0x0C, kNumUnpackStream = 0x0D,
                       kEmptyStream = 0x0E, kEmptyFile = 0x0F, kAnti = 0x10, kName = 0x11,
                       kMTime = 0x14, kWinAttributes = 0x15;
}

constexpr std::uint32_t kDirectoryAttribute = 0x10;

// Bits run from the top of each byte and the last byte is padded: n = 10 takes two bytes, with
// flag 0 at 0x80 of the first and flag 8 at 0x80 of the second. On failure the vector is empty, so
// its size no longer matches a non-zero n.
std::vector<bool> read_bits(ByteReader& r, std::uint64_t n) {
  if (n > r.remaining() * 8) {
    r.fail();
    return {};
  }
  std::vector<bool> v(static_cast<std::size_t>(n));
  std::uint8_t b = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i % 8 == 0) b = r.byte();
    v[i] = (b & (0x80 >> (i % 8))) != 0;
  }
  return v;
}

// "All defined" byte, else a bit vector.
std::vector<bool> read_defined(ByteReader& r, std::uint64_t n) {
  if (r.byte() != 0) {
    if (n > r.remaining() * 8 + 64) {  // an absurd count is refused before allocating for it
      r.fail();
      return {};
    }
    return std::vector<bool>(static_cast<std::size_t>(n), true);
  }
  return read_bits(r, n);
}

std::vector<std::optional<std::uint32_t>> read_digests(ByteReader& r, std::uint64_t n) {
  std::vector<bool> defined = read_defined(r, n);
  std::vector<std::optional<std::uint32_t>> out(defined.size());
  for (std::size_t i = 0; i < defined.size() && r.ok(); ++i)
    if (defined[i]) out[i] = r.u32();
  if (!r.ok()) out.clear();
  return out;
}

// Skips a property record of unknown or unused kind: a size and that many bytes.
void skip_record(ByteReader& r) { r.skip(r.number()); }

// pos counts from base and the pack streams lie back to back: with base 32, pos 0 and sizes 100
// and 50 they start at 32 and 132. Each size takes at least one byte, hence the limit on count.
bool read_pack_info(ByteReader& r, std::uint64_t base, std::uint64_t input_size, StreamsInfo& s) {
  std::uint64_t pos = r.number();
  std::uint64_t count = r.number_at_most(r.remaining());
  if (!r.ok()) return false;
  std::vector<std::uint64_t> sizes;
  for (;;) {
    std::uint8_t t = r.byte();
    if (!r.ok()) return false;
    if (t == id::kEnd) break;
    if (t == id::kSize) {
      sizes.reserve(static_cast<std::size_t>(count));
      for (std::uint64_t i = 0; i < count && r.ok(); ++i) sizes.push_back(r.number());
    } else if (t == id::kCrc) {
      (void)read_digests(r, count);  // pack stream digests: 7-Zip never writes them
    } else {
      skip_record(r);
    }
  }
  if (!r.ok() || sizes.size() != count) return false;
  std::uint64_t at = base + pos;
  // The limits are tested in a form that cannot wrap: at < base detects an overflowed base + pos,
  // and size > input_size is tested first so that input_size - size cannot go below zero.
  if (pos > input_size || at < base) return false;
  for (std::uint64_t size : sizes) {
    if (size > input_size || at > input_size - size) return false;
    s.pack.push_back({at, size});
    at += size;
  }
  return true;
}

bool read_folder(ByteReader& r, Folder& f) {
  std::uint64_t num_coders = r.number();
  if (num_coders == 0 || num_coders > kMaxCoders) return false;
  std::uint32_t total_in = 0, total_out = 0;
  for (std::uint64_t i = 0; i < num_coders && r.ok(); ++i) {
    Coder c;
    std::uint8_t flags = r.byte();
    if (flags & 0xC0) return false;  // alternative methods: never written by any 7-Zip
    // The low four bits give the length of the id, 0x10 announces stream counts and 0x20
    // properties. The id is read high byte first: 03 01 01 becomes 0x030101.
    unsigned id_size = flags & 0x0F;
    auto id_bytes = r.take(id_size);
    // A longer id is no parse error: the flag makes make_folder_source give not_support for this
    // folder, while the rest of the header is still read.
    c.method_known_size = id_size <= 8;
    for (std::uint8_t b : id_bytes) c.method = c.method << 8 | b;
    if (flags & 0x10) {
      c.num_in = static_cast<std::uint32_t>(r.number_at_most(kMaxCoderStreams));
      c.num_out = static_cast<std::uint32_t>(r.number_at_most(kMaxCoderStreams));
    }
    if (flags & 0x20) {
      auto p = r.take(r.number());
      c.props.assign(p.begin(), p.end());
    }
    total_in += c.num_in;
    total_out += c.num_out;
    if (total_in > kMaxCoderStreams || total_out > kMaxCoderStreams || total_out == 0) return false;
    f.coders.push_back(std::move(c));
  }
  if (!r.ok()) return false;
  for (std::uint32_t i = 0; i + 1 < total_out; ++i) {
    BindPair b;
    b.in_index = static_cast<std::uint32_t>(r.number_at_most(total_in - 1));
    b.out_index = static_cast<std::uint32_t>(r.number_at_most(total_out - 1));
    f.binds.push_back(b);
  }
  if (!r.ok() || total_in < f.binds.size()) return false;
  // Each input is fed by a bind pair or by a pack stream. For a BCJ2 coder with 4 inputs and three
  // one-input coders behind it, 7 inputs less 3 bind pairs leave 4 pack streams.
  std::uint32_t num_packed = total_in - static_cast<std::uint32_t>(f.binds.size());
  if (num_packed == 0) return false;
  if (num_packed == 1) {
    // The index of a single pack stream is not stored; it is the first input that no bind pair
    // names.
    for (std::uint32_t i = 0; i < total_in; ++i) {
      bool bound = std::any_of(f.binds.begin(), f.binds.end(), [&](const BindPair& b) { return b.in_index == i; });
      if (!bound) {
        f.packed_inputs.push_back(i);
        break;
      }
    }
    if (f.packed_inputs.empty()) return false;
  } else {
    for (std::uint32_t i = 0; i < num_packed; ++i)
      f.packed_inputs.push_back(static_cast<std::uint32_t>(r.number_at_most(total_in - 1)));
  }
  // Exactly one output is unbound: the folder's data.
  std::uint32_t unbound = 0;
  for (std::uint32_t o = 0; o < total_out; ++o) {
    bool bound = std::any_of(f.binds.begin(), f.binds.end(), [&](const BindPair& b) { return b.out_index == o; });
    if (!bound) {
      f.main_out = o;
      ++unbound;
    }
  }
  // With total_out - 1 bind pairs, a single unbound output also proves that no output is bound
  // twice.
  return r.ok() && unbound == 1;
}

bool read_unpack_info(ByteReader& r, StreamsInfo& s) {
  if (r.byte() != id::kFolder) return false;
  std::uint64_t num_folders = r.number_at_most(std::min<std::uint64_t>(r.remaining() / 3, kMaxFolders));
  if (r.byte() != 0) return false;  // folders kept in another stream: never written by 7-Zip
  if (!r.ok()) return false;
  std::uint32_t pack_index = 0;
  for (std::uint64_t i = 0; i < num_folders; ++i) {
    Folder f;
    if (!read_folder(r, f)) return false;
    // Folders take the pack streams in order: after a first folder with 4 packed inputs, the next
    // one has first_pack 4. The test after the loop compares with s.pack, so the pack info must
    // have been read before this record.
    f.first_pack = pack_index;
    pack_index += static_cast<std::uint32_t>(f.packed_inputs.size());
    s.folders.push_back(std::move(f));
  }
  if (pack_index > s.pack.size()) return false;
  if (r.byte() != id::kCodersUnpackSize) return false;
  for (auto& f : s.folders) {
    std::uint32_t outs = 0;
    for (const auto& c : f.coders) outs += c.num_out;
    for (std::uint32_t i = 0; i < outs; ++i) f.unpack_sizes.push_back(r.number());
  }
  for (;;) {
    std::uint8_t t = r.byte();
    if (!r.ok()) return false;
    if (t == id::kEnd) return true;
    if (t == id::kCrc) {
      auto d = read_digests(r, s.folders.size());
      if (d.size() != s.folders.size()) return false;
      for (std::size_t i = 0; i < d.size(); ++i) s.folders[i].crc = d[i];
    } else {
      skip_record(r);
    }
  }
}

bool read_substreams_info(ByteReader& r, StreamsInfo& s) {
  for (auto& f : s.folders) f.num_substreams = 1;
  std::uint8_t t = r.byte();
  if (t == id::kNumUnpackStream) {
    for (auto& f : s.folders)
      f.num_substreams = static_cast<std::uint32_t>(r.number_at_most(r.remaining() + 1));
    t = r.byte();
  }
  if (!r.ok()) return false;
  std::uint64_t total = 0;
  // first_substream is the running total, so folders with 2, 0 and 1 substreams start at 0, 2 and
  // 2. The cap of 1 << 26 (67,108,864) is tested for each folder, before the next narrowing to 32
  // bits.
  for (auto& f : s.folders) {
    f.first_substream = static_cast<std::uint32_t>(total);
    total += f.num_substreams;
    // Without a size record only one stream per folder can be described.
    if (total > (1u << 26) || (t != id::kSize && f.num_substreams > 1)) return false;
  }
  // A folder of n streams stores only n - 1 sizes, each of at least one byte, so total can exceed
  // the remaining bytes by at most one per folder.
  if (t == id::kSize && total > r.remaining() + s.folders.size()) return false;
  s.substreams.resize(static_cast<std::size_t>(total));
  for (auto& f : s.folders) {
    if (f.num_substreams == 0) continue;
    // The last size is not stored but is what is left: 1000 bytes in 3 streams with stored sizes
    // 300 and 500 give 200. Refusing size > left keeps the subtraction from wrapping.
    std::uint64_t left = f.unpack_size();
    for (std::uint32_t i = 0; i + 1 < f.num_substreams; ++i) {
      std::uint64_t size = t == id::kSize ? r.number() : 0;
      if (size > left) return false;
      s.substreams[f.first_substream + i].size = size;
      left -= size;
    }
    s.substreams[f.first_substream + f.num_substreams - 1].size = left;
  }
  if (t == id::kSize) t = r.byte();
  // A folder with one stream and a CRC of its own hands that CRC on, and the digest record leaves
  // it out. One such folder, a one-stream folder without a CRC and a folder of 3 streams make
  // unknown 4. The loop that assigns the digests must skip by the same condition, or d[k++] would
  // get out of step.
  std::uint64_t unknown = 0;
  for (auto& f : s.folders) {
    if (f.num_substreams == 1 && f.crc)
      s.substreams[f.first_substream].crc = f.crc;
    else
      unknown += f.num_substreams;
  }
  while (r.ok() && t != id::kEnd) {
    if (t == id::kCrc) {
      auto d = read_digests(r, unknown);
      if (d.size() != unknown) return false;
      std::size_t k = 0;
      for (auto& f : s.folders) {
        if (f.num_substreams == 1 && f.crc) continue;
        for (std::uint32_t i = 0; i < f.num_substreams; ++i) s.substreams[f.first_substream + i].crc = d[k++];
      }
    } else {
      skip_record(r);
    }
    t = r.byte();
  }
  return r.ok();
}

// Fills defaults when a StreamsInfo has no SubStreamsInfo: one stream per folder.
void default_substreams(StreamsInfo& s) {
  s.substreams.clear();
  for (std::size_t i = 0; i < s.folders.size(); ++i) {
    auto& f = s.folders[i];
    f.num_substreams = 1;
    f.first_substream = static_cast<std::uint32_t>(i);
    s.substreams.push_back({f.unpack_size(), f.crc});
  }
}

bool read_files_info(ByteReader& r, Archive& a) {
  // An entry either has a data stream or costs at least one bit in the empty-stream record, which
  // gives the limit.
  std::uint64_t num_files = r.number_at_most(std::min<std::uint64_t>(r.remaining() * 8 + a.streams.substreams.size(), kMaxEntries));
  if (!r.ok()) return false;
  a.entries.resize(static_cast<std::size_t>(num_files));
  std::vector<bool> empty_stream(a.entries.size(), false);
  std::vector<bool> empty_file, anti;
  std::size_t num_empty = 0;
  for (;;) {
    std::uint8_t t = r.byte();
    if (!r.ok()) return false;
    if (t == id::kEnd) break;
    std::uint64_t size = r.number();
    // p covers just this record, so a property that is not handled is skipped by leaving p unread,
    // and a damaged one cannot run on into the next.
    ByteReader p(r.take(size));
    if (!r.ok()) return false;
    switch (t) {
      case id::kEmptyStream:
        // The two vectors reset here hold one flag per empty entry, not per entry, so this record
        // has to come before kEmptyFile and kAnti. Without those two, an empty entry counts as a
        // directory and not as an anti item.
        empty_stream = read_bits(p, num_files);
        num_empty = static_cast<std::size_t>(std::count(empty_stream.begin(), empty_stream.end(), true));
        empty_file.assign(num_empty, false);
        anti.assign(num_empty, false);
        break;
      case id::kEmptyFile:
        empty_file = read_bits(p, num_empty);
        break;
      case id::kAnti:
        anti = read_bits(p, num_empty);
        break;
      case id::kName: {
        if (p.byte() != 0) return false;
        for (auto& e : a.entries) {
          // UTF-16 little-endian up to a zero unit: bytes 41 04 give 0x0441. The declarators are
          // evaluated in order, so lo gets the first byte.
          for (;;) {
            std::uint8_t lo = p.byte(), hi = p.byte();
            if (!p.ok()) return false;
            char16_t c = static_cast<char16_t>(lo | hi << 8);
            if (c == 0) break;
            e.name += c;
          }
        }
        break;
      }
      case id::kMTime: {
        // The flags come first, then a byte that must be 0, then eight bytes for each defined
        // entry only; the other entries keep their initial mtime.
        auto def = read_defined(p, num_files);
        if (p.byte() != 0) return false;
        for (std::size_t i = 0; i < def.size() && p.ok(); ++i)
          if (def[i]) a.entries[i].mtime = p.u64();
        break;
      }
      case id::kWinAttributes: {
        auto def = read_defined(p, num_files);
        if (p.byte() != 0) return false;
        for (std::size_t i = 0; i < def.size() && p.ok(); ++i)
          if (def[i]) a.entries[i].attrib = p.u32();
        break;
      }
      default:
        break;  // times we do not set, start positions, padding
    }
    // The loop that assigns streams indexes these vectors without further checks and relies on
    // their sizes.
    if (!p.ok() || empty_stream.size() != num_files || empty_file.size() != num_empty ||
        anti.size() != num_empty)
      return false;
  }
  // Entries with data take the unpacked streams in order, folder by folder.
  std::size_t folder = 0, in_folder = 0, empty_index = 0;
  const auto& folders = a.streams.folders;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    Entry& e = a.entries[i];
    if (empty_stream[i]) {
      e.is_dir = !empty_file[empty_index];
      e.is_anti = anti[empty_index];
      ++empty_index;
      continue;
    }
    // Steps past folders that are used up or have no streams. With folders of 2, 0 and 1
    // substreams, the third entry with data gets folder 2 and substream 2 + 0 = 2.
    while (folder < folders.size() && in_folder >= folders[folder].num_substreams) {
      ++folder;
      in_folder = 0;
    }
    if (folder >= folders.size()) return false;
    e.has_stream = true;
    e.folder = static_cast<std::uint32_t>(folder);
    e.substream = folders[folder].first_substream + static_cast<std::uint32_t>(in_folder);
    ++in_folder;
  }
  // The attribute can turn an entry marked as an empty file into a directory, but not one that has
  // data.
  for (auto& e : a.entries)
    if (e.attrib && (*e.attrib & kDirectoryAttribute) && !e.has_stream) e.is_dir = true;
  return true;
}

}  // namespace

Code parse_streams_info(ByteReader& r, std::uint64_t base, std::uint64_t input_size, StreamsInfo& s) {
  bool have_substreams = false;
  for (;;) {
    std::uint8_t t = r.byte();
    if (!r.ok()) return Code::header_broken;
    if (t == id::kEnd) break;
    bool ok = false;
    // An unknown kind, or a record repeated after it has filled its list, leaves ok false: unlike
    // the records inside them, none is skipped at this level.
    if (t == id::kPackInfo && s.pack.empty()) ok = read_pack_info(r, base, input_size, s);
    else if (t == id::kUnpackInfo && s.folders.empty()) ok = read_unpack_info(r, s);
    else if (t == id::kSubStreamsInfo && !have_substreams) ok = have_substreams = read_substreams_info(r, s);
    if (!ok) return Code::header_broken;
  }
  if (!have_substreams) default_substreams(s);
  for (const auto& f : s.folders)
    if (f.first_pack + f.packed_inputs.size() > s.pack.size()) return Code::header_broken;
  return Code::ok;
}

// The sections are optional but their order is fixed. t holds the id of the next section, so each
// branch reads one more byte once its section is done. A header of just kEnd gives an empty
// archive.
Code parse_header(ByteReader& r, std::uint64_t base, std::uint64_t input_size, Archive& a) {
  std::uint8_t t = r.byte();
  if (t == id::kArchiveProperties) {
    for (;;) {
      std::uint8_t p = r.byte();
      if (!r.ok()) return Code::header_broken;
      if (p == 0) break;
      skip_record(r);
    }
    t = r.byte();
  }
  if (t == id::kAdditionalStreams) {
    StreamsInfo unused;
    if (parse_streams_info(r, base, input_size, unused) != Code::ok) return Code::header_broken;
    t = r.byte();
  }
  if (t == id::kMainStreams) {
    if (parse_streams_info(r, base, input_size, a.streams) != Code::ok) return Code::header_broken;
    t = r.byte();
  }
  if (t == id::kFilesInfo) {
    if (!read_files_info(r, a)) return Code::header_broken;
    t = r.byte();
  } else if (!a.streams.substreams.empty()) {
    return Code::header_broken;
  }
  if (!r.ok() || t != id::kEnd) return Code::header_broken;
  // Every unpacked stream belongs to an entry.
  std::size_t with_stream = 0;
  for (const auto& e : a.entries) with_stream += e.has_stream;
  // read_files_info gives each entry with data the next substream in order, so equal counts mean
  // that each stream is used exactly once.
  if (with_stream != a.streams.substreams.size()) return Code::header_broken;
  return Code::ok;
}

}  // namespace qvx::arc
