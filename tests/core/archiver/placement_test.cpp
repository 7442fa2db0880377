// Archives behind other bytes (the setup package, the payload copy, a PE that carries the
// signature in its code), name selection in the installer's command form, and the progress calls.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "support.h"

namespace qvx::arc::test {
namespace {

std::string test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

std::string words(std::size_t n, std::uint32_t x) {
  std::string s;
  while (s.size() < n) {
    x = x * 1664525u + 1013904223u;
    s += "lorem ipsum dolor sit amet "[(x >> 24) % 24];
  }
  return s;
}

// The block form of the setup package: separator, marker, 0x01, content, end marker, 0x01. The
// markers are GBK, as this file's narrow literals are.
std::string block(const std::string& start, const std::string& content, const std::string& end) {
  return std::string(1, '\0') + start + '\x01' + content + end + '\x01';
}

// A small PE image whose section data holds a signature header with a valid CRC (a decoy that
// points at nothing) the way a stub's code holds the signature bytes as constants.
std::string pe_stub_with_decoy(const std::string& real_archive) {
  std::string pe(0x400, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x3C] = static_cast<char>(0x80);
  std::memcpy(&pe[0x80], "PE\0\0", 4);
  pe[0x80 + 6] = 1;     // one section
  pe[0x80 + 20] = 0xE0; // optional header size
  std::size_t sec = 0x80 + 24 + 0xE0;
  std::memcpy(&pe[sec], ".text", 5);
  std::uint32_t raw_size = 0x200, raw_ptr = 0x200;
  std::memcpy(&pe[sec + 16], &raw_size, 4);
  std::memcpy(&pe[sec + 20], &raw_ptr, 4);
  // The decoy: the archive's own start header, so its CRC is valid, at a place where its offsets
  // lead to bytes that are not that header.
  std::memcpy(&pe[0x240], real_archive.data(), 32);
  return pe;
}

struct Fixture {
  fs::path dir;
  std::string archive;
};

Fixture small_archive(const std::string& name) {
  Fixture f{scratch(name), {}};
  write_file(f.dir / "src/a.txt", words(3000, 1));
  write_file(f.dir / "src/b.txt", words(3000, 2));
  write_file(f.dir / "src/sub/c.txt", words(3000, 3));
  make_archive(f.dir / "t.7z", f.dir / "src", {});
  f.archive = read_file(f.dir / "t.7z");
  return f;
}

TEST(Placement, FindsTheArchiveBehindLeadingBytes) {
  Fixture f = small_archive(test_name());
  reference_extract(f.dir / "t.7z", f.dir / "ref");
  std::string altered = f.archive;
  altered[0] = 'X';
  altered[1] = 'Y';
  const std::string config = block("QVX-mark=配置包sA", altered, "QVX-mark=配置包sB");
  const std::string payload = block("QVX-mark=7zipdataA", f.archive, "QVX-mark=7zipdataB");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"setup-package", pe_stub_with_decoy(f.archive) + block("QVX-mark=配置包A", "qvx-1", "QVX-mark=配置包B") +
                            payload + config},
      // The temporary payload copy: the marker first (no separator), blocks after the archive.
      {"payload-copy", payload.substr(1) + config},
      {"decoy-before", f.archive.substr(0, 32) + std::string(100, 'z') + f.archive + "trailing bytes"},
      {"signature-in-image", pe_stub_with_decoy(f.archive).substr(0, 0x300) + f.archive},
  };
  for (const auto& c : cases) {
    write_file(f.dir / c.name, c.bytes);
    fs::path out = f.dir / (std::string("out-") + c.name);
    RunResult r = sevenzip("x \"" + (f.dir / c.name).string() + "\" -y \"" + out.string() + "/\" *");
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.out;
    EXPECT_EQ(read_tree(out), read_tree(f.dir / "ref")) << c.name;
  }
}

TEST(Placement, InstallerIncludeAndExcludeForms) {
  Fixture f = small_archive(test_name());
  const std::string a = f.dir.string() + "/t.7z";
  struct Case {
    const char* name;
    std::string tail;  // after the output directory
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"include", "\"a.txt\" \"sub\"  -p\"\"", {"a.txt", "sub", "sub/c.txt"}},
      {"exclude", "\"a.txt\" \"sub\\c.txt\"  -p\"\" * -x!\"a.txt\"  * -x!\"sub\\c.txt\" ", {"b.txt", "sub"}},
      {"everything", "*  -p\"\"", {"a.txt", "b.txt", "sub", "sub/c.txt"}},
  };
  for (const auto& c : cases) {
    fs::path out = f.dir / c.name;
    RunResult r = sevenzip("x  \"" + a + "\" -hide -y \"" + out.string() + "/\" " + c.tail);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.out;
    std::vector<std::string> got;
    for (const auto& [path, bytes] : read_tree(out)) got.push_back(path);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(Progress, CallbackSequence) {
  fs::path dir = scratch(test_name());
  const std::size_t big = 700 * 1024;
  write_file(dir / "src/big.bin", words(big, 5));
  write_file(dir / "src/small.txt", "tiny");
  fs::create_directories(dir / u8(u8"src/中文"));
  make_archive(dir / "t.7z", dir / "src", {});
  const std::string out = (dir / "out").string() + "/";
  RunResult r = sevenzip("x \"" + (dir / "t.7z").string() + "\" -y \"" + out + "\" *", true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::istringstream lines(r.out);
  std::string line;
  struct Call {
    unsigned state;
    unsigned long size, written;
    std::string dest;
  };
  std::vector<Call> calls;
  while (std::getline(lines, line)) {
    std::istringstream l(line);
    Call c;
    l >> c.state >> c.size >> c.written;
    std::getline(l, c.dest);
    if (!c.dest.empty()) c.dest.erase(0, 1);
    calls.push_back(c);
  }
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().state, 2u);
  int ends = 0;
  std::map<std::string, std::vector<Call>> per_file;
  std::string current;
  for (const auto& c : calls) {
    if (c.state == 2) {
      ++ends;
      continue;
    }
    if (c.state == 0) {
      current = c.dest;
      EXPECT_EQ(c.written, 0u);
    }
    EXPECT_EQ(c.dest, current);  // in-process calls name the file begun last
    per_file[current].push_back(c);
  }
  EXPECT_EQ(ends, 1);
  ASSERT_TRUE(per_file.count(out + "big.bin"));
  ASSERT_TRUE(per_file.count(out + u8(u8"中文")));
  const auto& b = per_file[out + "big.bin"];
  EXPECT_EQ(b.front().size, big);
  unsigned long last = 0;
  for (std::size_t i = 1; i < b.size(); ++i) {
    EXPECT_EQ(b[i].state, 1u);
    EXPECT_LE(b[i].written - last, 256u * 1024) << "a gap wider than 256 KiB";
    last = b[i].written;
  }
  EXPECT_EQ(last, big);  // the file's end is reported
  EXPECT_EQ(per_file[out + "small.txt"].back().written, 4u);
}

}  // namespace
}  // namespace qvx::arc::test
