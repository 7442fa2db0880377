// The small byte formats: compressed data, MD5 text, signature repair, fresh temporary names.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <set>

#include "core/archive_signature.h"
#include "core/compressed_data.h"
#include "core/md5_text.h"
#include "core/temp_name.h"

namespace qvx {
namespace {

TEST(CompressedData, RoundTripsAndRejectsEveryFault) {
  const Bytes data("\x00\x01\x02 binary and text 中文", 24);
  const Bytes stored = compress_data(data);
  EXPECT_EQ(stored.substr(0, 4), Bytes("\x0D\x0F\x3E\x03"));
  EXPECT_EQ(decompress_data(stored), data);

  Bytes other_magic = stored;
  other_magic[0] = 0x0E;
  EXPECT_EQ(decompress_data(other_magic), "");
  EXPECT_EQ(decompress_data(stored.substr(0, 7)), "");
  Bytes zero_size = stored;
  zero_size[4] = zero_size[5] = zero_size[6] = zero_size[7] = 0;
  EXPECT_EQ(decompress_data(zero_size), "");
  Bytes negative = stored;
  negative[7] = '\x80';
  EXPECT_EQ(decompress_data(negative), "");
  // A stored size far too small: the output no longer fits twice the stated size.
  Bytes small = stored;
  small[4] = 2;
  small[5] = small[6] = small[7] = 0;
  EXPECT_EQ(decompress_data(small), "");
  Bytes broken = stored;
  broken[broken.size() / 2] ^= 0x55;
  EXPECT_EQ(decompress_data(broken), "");
  EXPECT_EQ(decompress_data(stored.substr(0, stored.size() - 3)), "");
}

TEST(CompressedData, ThreeByteExample) {
  // 0D 0F 3E 03, size 3, and a zlib stream of the three bytes.
  const Bytes stored = compress_data("abc");
  EXPECT_EQ(stored.substr(4, 4), Bytes("\x03\x00\x00\x00", 4));
  EXPECT_EQ(decompress_data(stored), "abc");
}

TEST(CompressedData, StoredBlocksReadBackAtEverySize) {
  // One block holds at most 65,535 bytes: sizes at and around the block boundary.
  for (const std::size_t size : {1u, 3u, 65534u, 65535u, 65536u, 200000u}) {
    Bytes data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 256);
    const Bytes stored = store_data(data);
    EXPECT_EQ(stored.size(), 8 + 2 + size + 5 * ((size + 65534) / 65535) + 4) << size;
    EXPECT_EQ(decompress_data(stored), data) << size;
  }
}

Bytes with_stated_size(Bytes stored, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) stored[4 + i] = static_cast<char>(size >> (8 * i));
  return stored;
}

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(CompressedData, TheBufferIsTwiceTheStatedSizeButOnlyWhatTheStreamGivesIsAllocated) {
  const Bytes data(100000, 'x');
  const Bytes stored = compress_data(data);
  EXPECT_EQ(decompress_data(with_stated_size(stored, 50000)), data);  // fills the buffer exactly
  EXPECT_EQ(decompress_data(with_stated_size(stored, 49999)), "");

  // Eight bytes of a downloaded package claiming a gigabyte must not cost two gigabytes (nor
  // fail the allocation in a 32-bit process) before the stream has given anything.
  const long before = peak_rss_kib();
  EXPECT_EQ(decompress_data(with_stated_size(compress_data("abc"), 0x3FFFFFFF)), "abc");
  EXPECT_LT(peak_rss_kib() - before, 256 * 1024);
}

// A gzip member as `gzip -9 -n` writes it, made with zlib's own gzip wrapper.
Bytes gzip_member(std::string_view data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Gunzip, InflatesAMemberAndRejectsEveryFault) {
  Bytes data;
  for (int i = 0; i < 50000; ++i) data += static_cast<char>((i * 7919) >> 5);  // 50 KB, compressible
  const Bytes gz = gzip_member(data);
  ASSERT_LT(gz.size(), data.size());
  EXPECT_EQ(gunzip(gz, 1 << 20), data);
  EXPECT_EQ(gunzip(gz, data.size()), data);  // exactly the limit
  EXPECT_EQ(gunzip(gz, data.size() - 1), "");
  EXPECT_EQ(gunzip(gzip_member(""), 10), "");  // nothing to inflate gives the same as a fault

  Bytes bad_crc = gz;
  bad_crc[gz.size() - 8] ^= 1;  // the trailer: CRC-32, then the length
  Bytes bad_length = gz;
  bad_length[gz.size() - 4] ^= 1;
  Bytes bad_data = gz;
  bad_data[gz.size() / 2] ^= 0x55;
  Bytes zlib_not_gzip = compress_data(data).substr(8);
  for (const Bytes& broken : {bad_crc, bad_length, bad_data, zlib_not_gzip, gz.substr(0, gz.size() - 1),
                              gz + "x", Bytes()}) {
    EXPECT_EQ(gunzip(broken, 1 << 20), "");
  }
}

TEST(Md5Text, LowerCaseHexDigits) {
  EXPECT_EQ(md5_text(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_text("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5_text("中文").size(), 32u);  // GBK bytes D6 D0 CE C4
  EXPECT_EQ(md5_text("\xD6\xD0\xCE\xC4"), md5_text("中文"));
}

TEST(ArchiveSignature, RepairOnlyWhenNeitherPlaceHoldsTheSignature) {
  const Bytes sig(kSevenZipSignature);
  const Bytes altered = "xx" + sig.substr(2);
  EXPECT_FALSE(signature_needs_repair(sig, "z" + sig.substr(0, 7)));
  EXPECT_FALSE(signature_needs_repair("Q" + sig.substr(0, 7), sig));
  EXPECT_TRUE(signature_needs_repair(altered, altered.substr(1) + "\0"));
  EXPECT_TRUE(signature_needs_repair("", ""));
  // An archive of a newer minor format version is intact too; another major version is not.
  const Bytes v04 = sig.substr(0, 7) + "\x04";
  EXPECT_FALSE(signature_needs_repair(v04, v04.substr(1) + "x"));
  EXPECT_TRUE(signature_needs_repair(sig.substr(0, 6) + "\x01\x03", "x"));
}

TEST(TempName, HexTickPlusCounterSkippingTakenNames) {
  std::set<std::string> taken = {"100.tmp", "101.tmp"};
  const Text first = fresh_temp_name(0x100, [&](std::string_view n) { return taken.count(Text(n)) > 0; });
  EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
  EXPECT_EQ(taken.count(first), 0u);
  const Text second = fresh_temp_name(0x100, [](std::string_view) { return false; });
  EXPECT_NE(first, second);  // the counter moves on within one tick
  EXPECT_EQ(fresh_temp_name(0xABC0, nullptr).find_first_not_of("0123456789abcdef"), 4u);
}

}  // namespace
}  // namespace qvx
