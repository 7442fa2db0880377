/*
 * Turns a list of items into a 7z archive whose bytes depend on the input and settings alone.
 * write_7z first has measure read each file's size, digest and kind, then sorts the entries and
 * splits them into groups. Writer::encode_folder turns each non-empty group into one packed
 * stream, pulling from a ContentReader through the encoder into a PackedWriter, and returns a
 * Folder with the sizes and CRCs the header needs. Only then can the header be built with Out and,
 * given a password, packed by Writer::encode_header. The start header comes last, written over
 * space reserved at the front, because it holds the header's position and CRC.
 */
#include "sevenzip_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

extern "C" {
#include "7zCrc.h"
#include "Alloc.h"
#include "Lzma2Enc.h"
#include "LzmaEnc.h"
}

#include "sevenzip_streams.h"
#include "utf8.h"

namespace qvx::mksetup {
namespace {

namespace fs = std::filesystem;
using namespace sevenzip;

constexpr std::size_t kChunk = 1 << 20;

// Property ids of the 7z header.
enum : unsigned char {
  kEnd = 0x00, kHeader = 0x01, kMainStreamsInfo = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06,
  kUnpackInfo = 0x07, kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A, kFolder = 0x0B,
  kCodersUnpackSize = 0x0C, kNumUnpackStream = 0x0D, kEmptyStream = 0x0E, kEmptyFile = 0x0F,
  kName = 0x11, kEncodedHeader = 0x17,
};

// The lengths are given explicitly because an id may contain a zero byte: without the 1, kCopyId
// would come out as an empty string.
const Bytes kCopyId("\x00", 1);
const Bytes kBcjX86Id("\x03\x03\x01\x03", 4);
const Bytes kLzmaId("\x03\x01\x01", 3);
const Bytes kLzma2Id("\x21", 1);
const Bytes kAesId("\x06\xF1\x07\x01", 4);

// The header writer: numbers in 7z's variable-length form, bit vectors most significant first.
class Out {
 public:
  void byte(unsigned char b) { s_.push_back(static_cast<char>(b)); }
  void bytes(std::string_view b) { s_.append(b); }
  // The number of leading one bits in the first byte tells how many bytes follow, low byte first;
  // the bits left over in the first byte hold the top of the value. 0x1234 does not fit 7 bits but
  // fits 14, so first becomes 0x80 | 0x12 and the output is 92 34. From 2^56 on, the loop runs out
  // with first at 0xFF and all eight bytes follow.
  void number(std::uint64_t v) {
    unsigned char first = 0;
    unsigned char mask = 0x80;
    int i = 0;
    for (; i < 8; ++i) {
      if (v < (std::uint64_t{1} << (7 * (i + 1)))) {
        first |= static_cast<unsigned char>(v >> (8 * i));
        break;
      }
      first |= mask;
      mask >>= 1;
    }
    byte(first);
    for (; i > 0; --i) {
      byte(static_cast<unsigned char>(v));
      v >>= 8;
    }
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
  }
  void bits(const std::vector<bool>& v) {
    unsigned char b = 0;
    int n = 0;
    for (bool bit : v) {
      b = static_cast<unsigned char>(b << 1 | (bit ? 1 : 0));
      if (++n == 8) {
        byte(b);
        b = 0;
        n = 0;
      }
    }
    // A partial last byte is filled up with zero bits on the right: 1, 0, 1 becomes 0xA0.
    if (n) byte(static_cast<unsigned char>(b << (8 - n)));
  }
  const Bytes& str() const { return s_; }

 private:
  Bytes s_;
};

// Empty props mean that the coder has no property field at all; write_folder then leaves out both
// the flag and the length.
struct Coder {
  Bytes id;
  Bytes props;
};

// One solid folder as written, in 7-Zip's own layout: coders from the packed end to the
// unpacked end (decryption, decompression, branch converter), each a simple coder whose input
// is bound to the output of the one before it. Readers that accept only the layouts 7-Zip
// writes read these too.
struct Folder {
  std::vector<Coder> coders;
  std::vector<std::uint64_t> unpack_sizes;  // the output size of every coder
  std::uint64_t pack_size = 0;
  std::vector<std::uint64_t> sizes;         // of the files in it
  std::vector<std::uint32_t> crcs;
};

void write_folder(Out& o, const Folder& f) {
  o.number(f.coders.size());
  for (const Coder& c : f.coders) {
    // The low bits carry the id's length and 0x20 announces properties, so the four-byte AES id
    // with properties gives 0x24.
    o.byte(static_cast<unsigned char>(c.id.size() | (c.props.empty() ? 0 : 0x20)));
    o.bytes(c.id);
    if (!c.props.empty()) {
      o.number(c.props.size());
      o.bytes(c.props);
    }
  }
  // The count of these pairs is not written, since a reader derives it as the number of coders
  // less one. The one input left unbound, that of coder 0, is the packed stream.
  for (std::size_t i = 1; i < f.coders.size(); ++i) {
    o.number(i);      // the input of coder i
    o.number(i - 1);  // takes the output of coder i - 1
  }
}

// PackInfo and UnpackInfo for folders whose packed streams follow each other from pack_pos.
// single_pack_crc, for one folder, is the CRC of its packed bytes: 7-Zip's readers skip it.
void write_streams(Out& o, std::uint64_t pack_pos, const std::vector<Folder>& folders,
                   std::optional<std::uint32_t> single_folder_crc, std::optional<std::uint32_t> single_pack_crc) {
  o.byte(kPackInfo);
  o.number(pack_pos);
  o.number(folders.size());
  o.byte(kSize);
  for (const Folder& f : folders) o.number(f.pack_size);
  if (single_pack_crc) {
    o.byte(kCrc);
    o.byte(1);  // all defined
    o.u32(*single_pack_crc);
  }
  o.byte(kEnd);
  o.byte(kUnpackInfo);
  o.byte(kFolder);
  o.number(folders.size());
  o.byte(0);  // not external
  for (const Folder& f : folders) write_folder(o, f);
  o.byte(kCodersUnpackSize);
  for (const Folder& f : folders) {
    // Sizes follow in coder order, folder by folder, without a count: the reader knows it from the
    // coders just listed.
    for (std::uint64_t s : f.unpack_sizes) o.number(s);
  }
  if (single_folder_crc) {
    o.byte(kCrc);
    o.byte(1);  // all defined
    o.u32(*single_folder_crc);
  }
  o.byte(kEnd);
}

// An item with what measure finds out about it. Folders are not measured, so their size stays 0
// and their digest all zero.
struct Entry {
  ArchiveItem item;
  std::u16string name16;
  std::uint64_t size = 0;
  Digest digest{};
  bool executable = false;
};

struct Progress {
  const ArchiveSettings* settings;
  std::uint64_t base = 0;
  std::uint64_t total = 0;
  bool stopped = false;
  bool report(std::uint64_t in_size) {
    // A stop is sticky: a later true from the callback does not clear it. encode_folder reads the
    // flag afterwards to tell an interruption from an encoder error.
    if (settings->progress && !settings->progress(base + in_size, total)) stopped = true;
    return !stopped;
  }
};

// The C interfaces of the encoders: a table of one function and the object it works for.
struct InStreamVt {
  ISeqInStream vt;
  ContentReader* reader;
  X86Filter* filter;  // or none
  static SRes read(ISeqInStreamPtr p, void* into, size_t* size) {
    const auto* self = reinterpret_cast<const InStreamVt*>(p);
    char* to = static_cast<char*>(into);
    *size = self->filter ? self->filter->read(to, *size) : self->reader->read(to, *size);
    // Errors are taken from the reader even when the filter delivers the bytes, because the filter
    // draws on that same reader. A size of 0 with SZ_OK tells the encoder that the input has
    // ended.
    return self->reader->error().empty() ? SZ_OK : SZ_ERROR_READ;
  }
};

struct OutStreamVt {
  ISeqOutStream vt;
  PackedWriter* self;
  static size_t write(ISeqOutStreamPtr p, const void* data, size_t size) {
    PackedWriter* out = reinterpret_cast<const OutStreamVt*>(p)->self;
    // Returning fewer bytes than were offered is how the encoder learns that a write failed.
    return out->write(static_cast<const unsigned char*>(data), size) ? size : 0;
  }
};

struct ProgressVt {
  ICompressProgress vt;
  Progress* self;
  static SRes progress(ICompressProgressPtr p, UInt64 in_size, UInt64) {
    Progress* pr = reinterpret_cast<const ProgressVt*>(p)->self;
    // The encoder passes -1 when it does not know the input size; reporting that would give the
    // callback a nonsensical count.
    if (in_size == static_cast<UInt64>(-1)) return SZ_OK;
    return pr->report(in_size) ? SZ_OK : SZ_ERROR_PROGRESS;
  }
};

Bytes aes_props(const Iv& iv) {
  Bytes p;
  p.push_back(static_cast<char>(kAesCyclesPower | 0x40));  // an IV follows, no salt
  // The format stores the IV length split in two: the 0x40 flag above counts as one and this
  // byte's low four bits hold the rest, so 16 is written as 1 + 15.
  p.push_back(static_cast<char>(iv.size() - 1));
  p.append(reinterpret_cast<const char*>(iv.data()), iv.size());
  return p;
}

Iv first16(const Digest& d) {
  Iv iv;
  std::copy_n(d.begin(), 16, iv.begin());
  return iv;
}

// State shared by all folders of one archive. Streams are appended at the current position of out,
// so calls must come in the order in which the header lists them. An empty key means no
// encryption, and encode_header may be called only with a key set.
struct Writer {
  ByteFile& out;
  const ArchiveSettings& settings;
  std::optional<Digest> key;
  Bytes password_bytes;
  std::uint64_t total = 0;
  std::uint64_t done = 0;

  Result<Folder> encode_folder(const std::vector<const Entry*>& files, bool x86, std::size_t index) {
    Folder f;
    std::uint64_t size = 0;
    for (const Entry* e : files) size += e->size;

    // The IV is unique to the password and the folder's content, yet the same on every run.
    Iv iv{};
    if (key) {
      Sha256 h;
      // The index separates the folders of one archive. Names, sizes and digests come from
      // measure, which must have run before, as the IV is needed ahead of the first packed byte.
      h.add("qvx 7z folder iv").add(password_bytes).add_u64(index);
      for (const Entry* e : files) {
        h.add(utf16le(e->name16)).add_u64(e->size);
        h.add(std::string_view(reinterpret_cast<const char*>(e->digest.data()), e->digest.size()));
      }
      iv = first16(h.final());
    }

    std::vector<Source> sources;
    // The sources point into the entries' content instead of copying it, so the entries must stay
    // in place until the folder is encoded.
    for (const Entry* e : files) sources.push_back({e->item.source, &e->item.content, e->size});
    ContentReader reader(std::move(sources));
    X86Filter filter(reader);
    PackedWriter os(out, key ? &*key : nullptr, iv);
    Progress progress{&settings, done, total};

    Coder main_coder;
    // Stored data bypasses the filter, so level 0 must come with x86 false, or the header would
    // name a converter that never ran. write_7z sees to this by putting executables among the
    // other files at level 0.
    if (settings.level == 0) {
      main_coder = {kCopyId, {}};
      std::vector<char> buf(kChunk);
      for (;;) {
        const std::size_t got = reader.read(buf.data(), buf.size());
        if (!reader.error().empty()) return fail(reader.error());
        if (got == 0) break;
        if (!os.write(reinterpret_cast<const unsigned char*>(buf.data()), got)) return fail("cannot write the archive");
        if (!progress.report(os.plain_size())) return fail("interrupted");
      }
    } else {
      CLzma2EncHandle enc = Lzma2Enc_Create(&g_AlignedAlloc, &g_BigAlloc);
      if (!enc) return fail("out of memory");
      CLzma2EncProps props;
      Lzma2EncProps_Init(&props);
      props.lzmaProps.level = settings.level;
      // Lets the encoder choose a smaller dictionary when the folder is smaller than the level's
      // usual one.
      props.lzmaProps.reduceSize = size;
      // A fixed thread setting: the output must not depend on the machine.
      props.lzmaProps.numThreads = 2;
      props.numBlockThreads_Max = 1;
      props.numTotalThreads = 2;
      props.blockSize = lzma2_block_size(settings.level);
      SRes res = Lzma2Enc_SetProps(enc, &props);
      // The property byte describes the dictionary size, so it is read after the properties are
      // set and while the encoder still exists.
      const Byte prop = Lzma2Enc_WriteProperties(enc);
      if (res == SZ_OK) {
        Lzma2Enc_SetDataSize(enc, size);
        InStreamVt in_vt{{&InStreamVt::read}, &reader, x86 ? &filter : nullptr};
        OutStreamVt out_vt{{&OutStreamVt::write}, &os};
        ProgressVt progress_vt{{&ProgressVt::progress}, &progress};
        res = Lzma2Enc_Encode2(enc, &out_vt.vt, nullptr, nullptr, &in_vt.vt, nullptr, 0, &progress_vt.vt);
      }
      Lzma2Enc_Destroy(enc);
      // A failed callback also makes the encoder return an error, so the specific causes are
      // checked before its bare code. Otherwise an unreadable file would be reported as an LZMA2
      // error.
      if (!reader.error().empty()) return fail(reader.error());
      if (progress.stopped) return fail("interrupted");
      if (os.failed()) return fail("cannot write the archive");
      if (res != SZ_OK) return fail("LZMA2 encoder error " + std::to_string(res));
      main_coder = {kLzma2Id, Bytes(1, static_cast<char>(prop))};
    }
    // The header lists one CRC per file, in this order, so a missing one would shift those of the
    // files after it.
    if (reader.crcs().size() != files.size()) return fail("internal error: a file was not read to its end");
    const std::uint64_t plain = os.plain_size();
    if (!os.finish()) return fail("cannot write the archive");
    // Each size is what a coder puts out when unpacking: decryption yields the compressed length,
    // LZMA2 the original length, and the branch converter the same again, since it changes bytes
    // but not their number.
    if (key) {
      f.coders.push_back({kAesId, aes_props(iv)});
      f.unpack_sizes.push_back(plain);
    }
    f.coders.push_back(main_coder);
    f.unpack_sizes.push_back(size);
    if (x86) {
      f.coders.push_back({kBcjX86Id, {}});
      f.unpack_sizes.push_back(size);
    }
    f.pack_size = os.written();
    for (const Entry* e : files) f.sizes.push_back(e->size);
    f.crcs = reader.crcs();
    // Advanced only once the folder is complete; it is the base from which the next folder's
    // progress counts.
    done += size;
    return f;
  }

  // The header, LZMA-compressed and encrypted, as 7-Zip writes it for an archive with a
  // password: nothing about the files can be seen without it.
  Result<Bytes> encode_header(const Bytes& header, std::uint64_t pack_pos) {
    CLzmaEncHandle enc = LzmaEnc_Create(&g_Alloc);
    if (!enc) return fail("out of memory");
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.reduceSize = header.size();
    props.numThreads = 1;
    Byte prop_bytes[LZMA_PROPS_SIZE];
    SizeT prop_size = LZMA_PROPS_SIZE;
    // Room for data that does not compress: a header of 100 bytes gets 1174. If even that were too
    // small, the encoder would return an error instead of writing past the end.
    Bytes packed(header.size() + header.size() / 2 + 1024, '\0');
    SizeT packed_size = packed.size();
    SRes res = LzmaEnc_SetProps(enc, &props);
    if (res == SZ_OK) res = LzmaEnc_WriteProperties(enc, prop_bytes, &prop_size);
    if (res == SZ_OK) {
      res = LzmaEnc_MemEncode(enc, reinterpret_cast<Byte*>(packed.data()), &packed_size,
                              reinterpret_cast<const Byte*>(header.data()), header.size(), 0, nullptr,
                              &g_Alloc, &g_BigAlloc);
    }
    LzmaEnc_Destroy(enc, &g_Alloc, &g_BigAlloc);
    if (res != SZ_OK) return fail("LZMA encoder error " + std::to_string(res));
    packed.resize(packed_size);

    const auto iv = first16(Sha256().add("qvx 7z header iv").add(password_bytes).add(header).final());
    // The packed header goes to the current end of out, so pack_pos must be the sum of the
    // folders' packed sizes.
    PackedWriter os(out, &*key, iv);
    if (!os.write(reinterpret_cast<const unsigned char*>(packed.data()), packed.size()) || !os.finish()) {
      return fail("cannot write the archive");
    }
    Folder f;
    f.coders = {{kAesId, aes_props(iv)}, {kLzmaId, Bytes(reinterpret_cast<const char*>(prop_bytes), prop_size)}};
    // No end mark is written into the LZMA data, so a reader relies on header.size() here to know
    // where to stop.
    f.unpack_sizes = {packed.size(), header.size()};
    f.pack_size = os.written();
    Out o;
    o.byte(kEncodedHeader);
    // The CRC of the encrypted bytes lets the installer tell a wrong password from damaged bytes
    // without the password: when every CRC in front of the decryption holds and the header
    // still does not decode, the bytes are as written and the password is not theirs.
    write_streams(o, pack_pos, {f}, CrcCalc(header.data(), header.size()), os.packed_crc());
    o.byte(kEnd);
    return o.str();
  }
};

// The order must be that of the files within the folders, since a reader hands out the streams in
// turn to the entries not marked empty.
Bytes files_info(const std::vector<const Entry*>& order) {
  Out o;
  o.byte(kFilesInfo);
  o.number(order.size());
  std::vector<bool> empty_stream;
  std::vector<bool> empty_file;
  for (const Entry* e : order) {
    empty_stream.push_back(e->item.is_dir || e->size == 0);
    // This vector has a bit only for entries without a stream, not for all. A program, a folder
    // and an empty file give 0, 1, 1 (0x60) in the first vector and 0, 1 (0x40) in the second.
    if (empty_stream.back()) empty_file.push_back(!e->item.is_dir);
  }
  if (std::ranges::find(empty_stream, true) != empty_stream.end()) {
    Out bits;
    bits.bits(empty_stream);
    o.byte(kEmptyStream);
    o.number(bits.str().size());
    o.bytes(bits.str());
    // Without this property a reader takes every entry that has no stream for a folder, so it can
    // be left out when there are no empty files.
    if (std::ranges::find(empty_file, true) != empty_file.end()) {
      Out fbits;
      fbits.bits(empty_file);
      o.byte(kEmptyFile);
      o.number(fbits.str().size());
      o.bytes(fbits.str());
    }
  }
  Out names;
  names.byte(0);  // not external
  for (const Entry* e : order) {
    names.bytes(utf16le(e->name16));
    names.bytes(std::string_view("\0\0", 2));
  }
  o.byte(kName);
  // The length includes the byte for "not external": a single name "a" gives 1 + 2 + 2 = 5.
  o.number(names.str().size());
  o.bytes(names.str());
  o.byte(kEnd);
  return o.str();
}

Result<> measure(Entry& e) {
  Sha256 h;
  bool first = true;
  auto take = [&](std::string_view chunk) {
    // Only the start of the first chunk is examined. kChunk must therefore stay at 4096 or more,
    // or programs would be judged on less.
    if (first) e.executable = looks_like_x86_program(chunk.substr(0, 4096));
    first = false;
    h.add(chunk);
    e.size += chunk.size();
  };
  if (e.item.source.empty()) {
    take(e.item.content);
  } else {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(e.item.source.c_str(), "rb"), &std::fclose);
    if (!f) return fail("cannot read " + e.item.source);
    std::vector<char> buf(kChunk);
    for (;;) {
      const std::size_t got = std::fread(buf.data(), 1, buf.size(), f.get());
      if (got == 0) {
        if (std::ferror(f.get())) return fail("cannot read " + e.item.source);
        break;
      }
      take(std::string_view(buf.data(), got));
    }
  }
  e.digest = h.final();
  return {};
}

// The signature header: where the header lies behind the packed streams, its size and CRC.
Result<> write_start_header(ByteFile& out, std::uint64_t header_offset, std::string_view header) {
  Out start;
  start.bytes(std::string_view("7z\xBC\xAF\x27\x1C\x00\x04", 8));
  Out next;
  // The offset counts from the end of the 32-byte start header: 8 bytes of signature and version,
  // 4 of CRC, then the 20 built here. The CRC covers those 20 bytes, so they must be complete
  // first.
  for (int i = 0; i < 8; ++i) next.byte(static_cast<unsigned char>(header_offset >> (8 * i)));
  for (int i = 0; i < 8; ++i) next.byte(static_cast<unsigned char>(std::uint64_t{header.size()} >> (8 * i)));
  next.u32(CrcCalc(header.data(), header.size()));
  start.u32(CrcCalc(next.str().data(), next.str().size()));
  start.bytes(next.str());
  if (!out.seek(0) || !out.write(start.str())) return fail("cannot write the archive");
  return {};
}

}  // namespace

Result<> write_7z(ByteFile& out, std::vector<ArchiveItem> items, const ArchiveSettings& settings) {
  init_tables();
  if (settings.level < 0 || settings.level > 9) return fail("compression level must be 0 to 9");

  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (ArchiveItem& item : items) {
    Entry e;
    // Converted before the move below, while item.name still holds the name for the message.
    if (!utf8_to_utf16(item.name, e.name16)) return fail("file name is not UTF-8: " + item.name);
    e.item = std::move(item);
    if (!e.item.is_dir) {
      if (auto r = measure(e); !r) return r;
    }
    entries.push_back(std::move(e));
  }
  // Sorting makes the result independent of the caller's order and brings equal names together, so
  // comparing neighbours finds every duplicate. Names are compared byte by byte: "A" and "a" count
  // as different.
  std::ranges::sort(entries, {}, [](const Entry& e) { return e.item.name; });
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].item.name == entries[i - 1].item.name) return fail("two items are named " + entries[i].item.name);
  }

  // These lists point into entries, which must not grow or be sorted again from here on.
  std::vector<const Entry*> programs;
  std::vector<const Entry*> others;
  std::vector<const Entry*> empties;
  for (const Entry& e : entries) {
    if (e.item.is_dir || e.size == 0) {
      empties.push_back(&e);
    } else if (e.executable && settings.level > 0) {
      programs.push_back(&e);
    } else {
      others.push_back(&e);
    }
  }

  // Reserves the start header's place with zeros. Packed position 0 is therefore byte 32 of the
  // file, and the signature appears only once everything else has been written.
  if (!out.seek(0) || !out.write(Bytes(32, '\0'))) return fail("cannot write the archive");
  if (entries.empty()) return write_start_header(out, 0, {});  // 7-Zip's empty archive

  Writer w{out, settings, std::nullopt, {}};
  if (!settings.password.empty()) {
    // Derived once and used for all folders and the header, as the many hash rounds make it slow.
    w.key = aes_key(settings.password);
    w.password_bytes = utf16le(settings.password);
  }
  for (const Entry& e : entries) w.total += e.size;

  std::vector<Folder> folders;
  for (const auto* group : {&programs, &others}) {
    if (group->empty()) continue;
    // The index is the folder's position in the archive, so the other files get 0 when there are
    // no programs.
    auto f = w.encode_folder(*group, group == &programs, folders.size());
    if (!f) return std::unexpected(f.error());
    folders.push_back(std::move(*f));
  }

  Out h;
  h.byte(kHeader);
  if (!folders.empty()) {
    h.byte(kMainStreamsInfo);
    write_streams(h, 0, folders, std::nullopt, std::nullopt);
    h.byte(kSubStreamsInfo);
    h.byte(kNumUnpackStream);
    for (const Folder& f : folders) h.number(f.sizes.size());
    h.byte(kSize);
    for (const Folder& f : folders) {
      // The last size of each folder is left out because the reader finds it by subtraction: files
      // of 10, 20 and 30 bytes are written as 10 and 20, and the folder's 60 leaves 30.
      for (std::size_t i = 0; i + 1 < f.sizes.size(); ++i) h.number(f.sizes[i]);
    }
    h.byte(kCrc);
    h.byte(1);  // all defined
    for (const Folder& f : folders) {
      for (std::uint32_t c : f.crcs) h.u32(c);
    }
    // The first end mark closes the substreams part, the second the streams info around it.
    h.byte(kEnd);
    h.byte(kEnd);
  }
  std::vector<const Entry*> order = programs;
  order.insert(order.end(), others.begin(), others.end());
  order.insert(order.end(), empties.begin(), empties.end());
  h.bytes(files_info(order));
  h.byte(kEnd);

  std::uint64_t streams_end = 0;
  for (const Folder& f : folders) streams_end += f.pack_size;
  Bytes header = h.str();
  if (w.key) {
    auto encoded = w.encode_header(header, streams_end);
    if (!encoded) return std::unexpected(encoded.error());
    // Whatever was added behind the folders is the encrypted header. With streams_end at 1000 and
    // a file of 1112 bytes, that is 80, and the plain description of it starts at offset 1080.
    // This relies on out having been empty at the start.
    const std::uint64_t header_pack = out.size() - 32 - streams_end;
    streams_end += header_pack;
    header = std::move(*encoded);
  }

  if (!out.write(header)) return fail("cannot write the archive");
  return write_start_header(out, streams_end, header);
}

std::uint64_t lzma2_block_size(int level) {
  CLzmaEncProps p;
  // reduceSize keeps its default here, so the dictionary is the level's full one, whatever the
  // payload's size.
  LzmaEncProps_Init(&p);
  p.level = level;
  LzmaEncProps_Normalize(&p);
  constexpr std::uint64_t kMiB = 1u << 20;
  const std::uint64_t block = std::clamp<std::uint64_t>(p.dictSize, kMiB, 256 * kMiB);
  // Rounds up to whole MiB: 1.5 MiB becomes 2 MiB.
  return (block + kMiB - 1) / kMiB * kMiB;
}

Result<std::vector<ArchiveItem>> folder_items(const std::string& root) {
  std::vector<ArchiveItem> items;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec);
  if (ec) return fail("cannot read the folder " + root + ": " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return fail("cannot read the folder " + root + ": " + ec.message());
    const fs::path& p = it->path();
    // For the root "in", the file in/a/b.txt is named a/b.txt, while its source keeps the full
    // path for measure to open. The root itself gets no item.
    const std::string name = p.lexically_relative(root).generic_string();
    if (it->is_directory(ec)) {
      items.push_back({name, true, {}, {}});
    } else if (it->is_regular_file(ec)) {
      items.push_back({name, false, p.string(), {}});
    } else {
      return fail(p.string() + " is neither a file nor a folder");
    }
  }
  return items;
}

}  // namespace qvx::mksetup
