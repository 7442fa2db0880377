// The builder's own 7z writer, judged by 7-Zip itself: every archive must test and extract with
// 7zz to exactly the input, with and without a password, at every kind of level.
#include "mksetup/sevenzip_writer.h"

#include <algorithm>
#include <random>

#include "core/archive_check.h"
#include "core/byte_file.h"
#include "tool_test_support.h"

namespace qvx::mksetup {
namespace {

using namespace qvx::tool_test;

// A small tree with what archives have to get right: a program for the branch converter,
// Chinese names, a nested folder, an empty folder, an empty file, and one item held in memory.
std::vector<ArchiveItem> sample_items(const ScratchDir& src) {
  write_file(src / "bin/app.exe", program_like_content());
  write_file(src / U8("文档/说明.txt"), U8("第一行\r\nsecond line\r\n"));
  write_file(src / "empty.bin", "");
  fs::create_directories(src / U8("空文件夹"));
  auto items = folder_items(src.path().string());
  EXPECT_TRUE(items.has_value());
  items->push_back({"memory.txt", false, {}, std::string(50000, 'm')});
  return *items;
}

Bytes write(std::vector<ArchiveItem> items, const ArchiveSettings& s) {
  MemoryFile out;
  auto r = write_7z(out, std::move(items), s);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return out.bytes();
}

struct Case {
  int level;
  std::string password;  // UTF-8
};

void PrintTo(const Case& c, std::ostream* os) { *os << "level " << c.level << (c.password.empty() ? "" : ", password"); }

class SevenZipWriter : public ::testing::TestWithParam<Case> {};

TEST_P(SevenZipWriter, SevenZipTestsAndExtractsExactlyTheInput) {
  const Case c = GetParam();
  ScratchDir src, dir;
  std::vector<ArchiveItem> items = sample_items(src);
  ArchiveSettings s;
  s.level = c.level;
  s.password = gbk_to_utf16(gbk(c.password));

  const Bytes archive = write(items, s);
  write_file(dir / "a.7z", archive);
  const std::string pw = "-p" + c.password;
  const Outcome t = run({"7zz", "t", pw, dir / "a.7z"});
  EXPECT_EQ(t.exit_code, 0) << t.out << t.err;

  ASSERT_EQ(run({"7zz", "x", pw, "-o" + (dir / "x"), dir / "a.7z"}).exit_code, 0);
  write_file(src / "memory.txt", std::string(50000, 'm'));
  expect_same_tree(src.path(), dir / "x");

  // The program went through the branch converter unless the data are stored.
  const Outcome list = run({"7zz", "l", "-slt", pw, dir / "a.7z"});
  const std::size_t app = list.out.find("Path = bin/app.exe");
  ASSERT_NE(app, std::string::npos);
  const std::size_t method = list.out.find("Method = ", app);
  EXPECT_EQ(list.out.substr(method, list.out.find('\n', method) - method).find("BCJ") != std::string::npos,
            c.level > 0);

  if (!c.password.empty()) {
    // The header is encrypted too: without the password not even the names can be read.
    const Outcome no_pw = run({"7zz", "l", "-pnot-it", dir / "a.7z"});
    EXPECT_NE(no_pw.exit_code, 0);
    EXPECT_EQ(no_pw.out.find("app.exe"), std::string::npos);
    EXPECT_NE(run({"7zz", "t", "-pwrong", dir / "a.7z"}).exit_code, 0);
  }

  // Reproducible whatever order the items come in.
  std::ranges::shuffle(items, std::mt19937(7));
  EXPECT_EQ(write(items, s), archive);
}

INSTANTIATE_TEST_SUITE_P(LevelsAndPasswords, SevenZipWriter,
                         ::testing::Values(Case{0, ""}, Case{0, "pw"}, Case{1, "secret"}, Case{5, ""},
                                           Case{9, U8("密码 with blank")}),
                         [](const auto& info) {
                           return "level" + std::to_string(info.param.level) +
                                  (info.param.password.empty() ? "" : "_password");
                         });

// Independent blocks for the installer's parallel decoder, sized by the level alone (level 1: a
// 256 KiB dictionary, blocks of 1 MiB).
TEST(SevenZipWriterEdges, Lzma2ComesInBlocksOfTheLevel) {
  ArchiveSettings s;
  s.level = 1;
  const Bytes archive = write({{"a.txt", false, {}, wordy_text(3500000, 1)}}, s);
  EXPECT_EQ(lzma2_block_starts(archive, 32), (std::vector<std::uint64_t>{0, 1u << 20, 2u << 20, 3u << 20}));
  EXPECT_EQ(lzma2_block_size(5), 32u << 20);  // a 32 MiB dictionary
  EXPECT_EQ(lzma2_block_size(9), 256u << 20);  // the cap, equal to the dictionary
}

TEST(SevenZipWriterEdges, NoItemsGiveTheEmptyArchive) {
  ScratchDir dir;
  ArchiveSettings s;
  s.password = u"x";
  const Bytes archive = write({}, s);
  EXPECT_EQ(archive.size(), 32u);
  write_file(dir / "e.7z", archive);
  EXPECT_EQ(run({"7zz", "t", dir / "e.7z"}).exit_code, 0);
}

TEST(SevenZipWriterEdges, EqualPlainTextUnderOtherContentIsEncryptedDifferently) {
  // Stored data: the encrypted stream starts with the first file's bytes. With an IV that did
  // not depend on the content, both archives would start with the same cipher block.
  ArchiveSettings s;
  s.level = 0;
  s.password = u"pw";
  const Bytes x = write({{"a", false, {}, std::string(32, 'X')}, {"b", false, {}, std::string(16, '1')}}, s);
  const Bytes y = write({{"a", false, {}, std::string(32, 'X')}, {"b", false, {}, std::string(16, '2')}}, s);
  EXPECT_NE(x.substr(32, 16), y.substr(32, 16));
}

// A wrong password and damaged bytes fail alike in 7zAES; the CRC the writer records of the
// encrypted header bytes lets the installer tell them apart without the password.
TEST(SevenZipWriterEdges, TheEncryptedHeaderIsJudgedIntactOrDamagedWithoutThePassword) {
  ScratchDir src, dir;
  ArchiveSettings s;
  s.password = u"pw";
  const Bytes archive = write(sample_items(src), s);
  EXPECT_EQ(encrypted_header_bytes(archive), HeaderBytes::intact);
  // As packages store the configuration archive: the first two bytes altered.
  EXPECT_EQ(encrypted_header_bytes("xy" + archive.substr(2)), HeaderBytes::intact);

  std::uint64_t next_offset = 0;
  for (int i = 7; i >= 0; --i) next_offset = next_offset << 8 | static_cast<unsigned char>(archive[12 + i]);
  const std::size_t encoded_header = 32 + static_cast<std::size_t>(next_offset);
  const struct {
    const char* where;
    std::size_t at;
    HeaderBytes judged;
  } flips[] = {
      {"start header", 20, HeaderBytes::damaged},
      {"encrypted header bytes", encoded_header - 1, HeaderBytes::damaged},
      {"description of the encrypted header", encoded_header + 3, HeaderBytes::damaged},
      // File data lies outside what the header's CRCs cover: the installer's extraction of the
      // header alone tells that case apart.
      {"file data", 40, HeaderBytes::intact},
  };
  for (const auto& f : flips) {
    SCOPED_TRACE(f.where);
    Bytes flipped = archive;
    flipped[f.at] = static_cast<char>(flipped[f.at] ^ 0x10);
    EXPECT_EQ(encrypted_header_bytes(flipped), f.judged);
  }
  EXPECT_EQ(encrypted_header_bytes(archive.substr(0, archive.size() - 1)), HeaderBytes::damaged);
  EXPECT_EQ(encrypted_header_bytes(archive.substr(0, 20)), HeaderBytes::damaged);

  // Nothing to judge by: a header that is not encrypted, and an encrypted one without the CRC
  // of its bytes, as 7-Zip (and this writer before) makes it.
  EXPECT_EQ(encrypted_header_bytes(write({{"a", false, {}, "plain"}}, {})), HeaderBytes::unknown);
  write_file(src / "a.txt", "some text");
  ASSERT_EQ(run({"7zz", "a", "-t7z", "-mhe=on", "-ppw", dir / "z.7z", src / "a.txt"}).exit_code, 0);
  EXPECT_EQ(encrypted_header_bytes(read_file(dir / "z.7z")), HeaderBytes::unknown);
}

TEST(SevenZipWriterEdges, FailuresAreReported) {
  MemoryFile out;
  auto missing = write_7z(out, {{"gone.txt", false, "/nonexistent/gone.txt", {}}}, {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("/nonexistent/gone.txt"), std::string::npos);

  ArchiveSettings stop;
  std::uint64_t seen = 0;
  stop.progress = [&](std::uint64_t done, std::uint64_t) {
    seen = done;
    return false;
  };
  MemoryFile out2;
  auto stopped = write_7z(out2, {{"big.bin", false, {}, std::string(4 << 20, 'b')}}, stop);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "interrupted");

  MemoryFile out3;
  auto twice = write_7z(out3, {{"a", false, {}, "1"}, {"a", false, {}, "2"}}, {});
  EXPECT_FALSE(twice);
}

TEST(SevenZipWriterEdges, ProgressRunsToTheTotal) {
  ArchiveSettings s;
  std::uint64_t last = 0, total = 0;
  s.progress = [&](std::uint64_t done, std::uint64_t t) {
    last = done;
    total = t;
    return true;
  };
  write({{"a.bin", false, {}, std::string(3 << 20, 'a')}, {"b.bin", false, {}, std::string(1 << 20, 'b')}}, s);
  EXPECT_EQ(total, 4u << 20);
  EXPECT_EQ(last, total);
}

}  // namespace
}  // namespace qvx::mksetup
