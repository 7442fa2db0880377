#include "core/package_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qvx::blocks {
namespace {

// A stub image that, like the real one, carries the marker texts among its constants.
Bytes fake_stub(std::size_t size) {
  Bytes stub(size, 'S');
  Bytes constants;
  for (auto m : {kModeTagStart, kModeTagEnd, kPayloadStart, kPayloadEnd, kConfigStart, kConfigEnd}) {
    constants.append(m);
    constants.push_back('\0');
  }
  stub.replace(100, constants.size(), constants);
  return stub;
}

Bytes fake_package(const Bytes& stub, const Bytes& payload, const Bytes& config) {
  return stub + mode_tag_block(kSetupTag) + make_block(kPayloadStart, payload, kPayloadEnd) +
         make_block(kConfigStart, config, kConfigEnd);
}

TEST(PackageBlocks, ReadsEveryBlockOfASetupPackage) {
  const Bytes stub = fake_stub(4096);
  MemoryFile file(fake_package(stub, "7z-payload", "7z-config"));
  EXPECT_EQ(forward_block_read(file, kModeTagStart, kModeTagEnd), "qvx-1");
  EXPECT_EQ(forward_block_read(file, kPayloadStart, kPayloadEnd), "7z-payload");
  EXPECT_EQ(reverse_block_read(file, kConfigEnd, kConfigStart), "7z-config");
  EXPECT_EQ(stub_image_read(file, kModeTagStart), stub);
}

// The window sizes are a parameter only so that tests and the fuzzer can put window edges inside
// a small file; every size, down to one byte (smaller than any marker), reads the same blocks.
TEST(PackageBlocks, EveryWindowSizeReadsTheSameBlocks) {
  const Bytes stub = fake_stub(700);
  MemoryFile file(fake_package(stub, "7z-payload", "7z-config") + make_block(kConfigStart, "last", kConfigEnd));
  for (std::uint64_t w : {1, 2, 3, 7, 19, 20, 64, 1000}) {
    SCOPED_TRACE(w);
    const WindowSizes sizes{w, std::max<std::uint64_t>(1, w / 3), w, w};
    EXPECT_EQ(forward_block_read(file, kPayloadStart, kPayloadEnd, nullptr, {}, sizes), "7z-payload");
    EXPECT_EQ(reverse_block_read(file, kConfigEnd, kConfigStart, sizes), "last");
    EXPECT_EQ(stub_image_read(file, kModeTagStart, sizes), stub);
  }
}

TEST(PackageBlocks, AnUninstallerHasATagAndNoConfiguration) {
  MemoryFile file(fake_stub(2000) + mode_tag_block(kUninstallerTag));
  EXPECT_EQ(forward_block_read(file, kModeTagStart, kModeTagEnd), "qvx-2");
  EXPECT_EQ(reverse_block_read(file, kConfigEnd, kConfigStart), "");
}

TEST(PackageBlocks, TheLastConfigurationBlockWins) {
  MemoryFile file(fake_package(fake_stub(500), "p", "old") + make_block(kConfigStart, "new", kConfigEnd));
  EXPECT_EQ(reverse_block_read(file, kConfigEnd, kConfigStart), "new");
}

TEST(PackageBlocks, ModeTagAppendLayout) {
  const Bytes block = mode_tag_block(kSetupTag);
  EXPECT_EQ(block.size(), 1u + 16 + 1 + 5 + 16 + 1);
  EXPECT_EQ(block[0], '\0');
  MemoryFile file(Bytes(1000, 'x'));
  file.seek(file.size());
  ASSERT_TRUE(file.write(block));
  EXPECT_EQ(file.size(), 1040u);
  EXPECT_EQ(file.bytes()[1000], '\0');
  EXPECT_EQ(forward_block_read(file, kModeTagStart, kModeTagEnd), "qvx-1");
}

TEST(PackageBlocks, CopyModeWritesFromTheMarkerToTheEndOfTheWindow) {
  const Bytes stub = fake_stub(3000);
  const Bytes package = fake_package(stub, "ARCHIVE", "CONFIG");
  MemoryFile file(package);
  MemoryFile copy;
  std::vector<int> reports;
  EXPECT_EQ(forward_block_read(file, kPayloadStart, kPayloadEnd, &copy,
                               [&](int p) { reports.push_back(p); }),
            "");
  const Bytes& c = copy.bytes();
  ASSERT_GE(c.size(), kPayloadCopyArchiveOffset);
  EXPECT_EQ(c.substr(0, 19), Bytes(kPayloadStart) + "\x01");
  EXPECT_EQ(c.substr(19, 7), "ARCHIVE");
  // One window holds the whole small file: the copy runs to its end.
  EXPECT_EQ(c, package.substr(stub.size() + 1 + 16 + 1 + 5 + 16 + 1 + 1));
  EXPECT_TRUE(reports.empty());
}

// The strided search gives what a plain find gives: haystacks over a small alphabet are full of
// partial markers, and periodic markers hold the same pair at several places.
TEST(PackageBlocks, MarkerSearchAgreesWithAPlainFind) {
  const Bytes payload_end = Bytes(kPayloadEnd) + "\x01";
  const Bytes markers[] = {payload_end, Bytes(kConfigStart) + "\x01", "aaaab", "abab", "abcab", "ab", "b"};
  std::mt19937 random(7);
  for (const Bytes& marker : markers) {
    const MarkerFinder finder(marker);
    for (int round = 0; round < 300; ++round) {
      Bytes hay(random() % 400, '\0');
      for (char& c : hay) c = "abQ"[random() % 3];
      // Plant whole markers and markers cut short at random places.
      for (int plant = random() % 3; plant > 0 && !hay.empty(); --plant) {
        const std::size_t at = random() % hay.size();
        hay.replace(at, 0, marker.substr(0, random() % 2 ? marker.size() : random() % marker.size()));
      }
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, hay.size() / 3, hay.size(), hay.size() + 1}) {
        const std::size_t want = from > hay.size() ? std::string_view::npos : std::string_view(hay).find(marker, from);
        ASSERT_EQ(finder.find(hay, from), want) << marker << " in " << hay << " from " << from;
      }
    }
  }
}

TEST(PackageBlocks, MissingBlocksGiveEmptyBytes) {
  MemoryFile file(fake_stub(1000));
  EXPECT_EQ(forward_block_read(file, kModeTagStart, kModeTagEnd), "");
  EXPECT_EQ(reverse_block_read(file, kConfigEnd, kConfigStart), "");
  EXPECT_EQ(stub_image_read(file, kModeTagStart), "");
  MemoryFile empty;
  EXPECT_EQ(forward_block_read(empty, kModeTagStart, kModeTagEnd), "");
  EXPECT_EQ(reverse_block_read(empty, kConfigEnd, kConfigStart), "");
}

// Markers cut by a window boundary are found: the start marker of the payload straddles the
// first forward window, the configuration's end marker the last reverse window.
TEST(PackageBlocks, MarkersAcrossWindowBoundariesAreFound) {
  const std::size_t w = static_cast<std::size_t>(kForwardWindowSize);
  const Bytes stub = fake_stub(w - 1 - 8);  // the tag block starts 9 bytes before the boundary
  const Bytes package = fake_package(stub, Bytes(300, 'p'), "CONF");
  MemoryFile file(package);
  EXPECT_EQ(forward_block_read(file, kModeTagStart, kModeTagEnd), "qvx-1");
  EXPECT_EQ(stub_image_read(file, kModeTagStart), stub);

  MemoryFile copy;
  forward_block_read(file, kPayloadStart, kPayloadEnd, &copy);
  EXPECT_EQ(copy.bytes().substr(0, 19), Bytes(kPayloadStart) + "\x01");

  // The configuration's end marker across the boundaries where the first and the second
  // reverse window start: its 18 bytes end 10 bytes behind the boundary.
  const std::size_t first = static_cast<std::size_t>(kReverseFirstWindowSize);
  for (std::size_t boundary : {first, first + 4 * first}) {
    MemoryFile across(Bytes(1000, 'h') + make_block(kConfigStart, "CFG", kConfigEnd) + Bytes(boundary - 10, 't'));
    EXPECT_EQ(reverse_block_read(across, kConfigEnd, kConfigStart), "CFG") << boundary;
  }
}

TEST(PackageBlocks, ProgressIsReportedBetweenWindowsOfALargeFile) {
  const std::size_t w = static_cast<std::size_t>(kForwardWindowSize);
  Bytes package = Bytes(2 * w + 10, 'x') + make_block(kPayloadStart, "P", kPayloadEnd);
  MemoryFile file(package);
  std::vector<int> reports;
  MemoryFile copy;
  forward_block_read(file, kPayloadStart, kPayloadEnd, &copy, [&](int p) { reports.push_back(p); });
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], 0);
  EXPECT_EQ(reports[1], 49);
  EXPECT_EQ(copy.bytes(), package.substr(2 * w + 11));
}

// A small configuration costs one small window however large the payload; a large one is
// found through growing windows, each read once, and never more than 15 MiB at a time.
TEST(PackageBlocks, ReverseReadCostDependsOnTheConfigurationNotThePayload) {
  const std::size_t w = static_cast<std::size_t>(kForwardWindowSize);
  MemoryFile file(fake_package(fake_stub(1000), Bytes(3 * w, 'p'), "CONFIG"));
  EXPECT_EQ(reverse_block_read(file, kConfigEnd, kConfigStart), "CONFIG");
  EXPECT_LE(file.bytes_read(), kReverseFirstWindowSize + 100);

  Bytes config;
  for (int i = 0; config.size() < 3u << 20; ++i) config += "c" + std::to_string(i);
  MemoryFile large(fake_package(fake_stub(1000), Bytes(2 * w, 'p'), config));
  EXPECT_EQ(reverse_block_read(large, kConfigEnd, kConfigStart), config);
  // Windows of 64 KiB, 256 KiB, 1 MiB and 4 MiB reach the start marker; the content is read
  // once more by itself.
  EXPECT_LT(large.bytes_read(), 3 * config.size());

  const Bytes huge(w + w / 2, 'c');  // more than one whole window
  MemoryFile deep(fake_package(fake_stub(1000), Bytes(w, 'p'), huge));
  EXPECT_EQ(reverse_block_read(deep, kConfigEnd, kConfigStart), huge);
}

}  // namespace
}  // namespace qvx::blocks
