// The engine against 7-Zip itself: archives made by 7zz during the test, extracted by sevenzip and
// by 7zz, compared byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support.h"

namespace qvx::arc::test {
namespace {

std::string test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string n = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : n)
    if (c == '/') c = '_';
  return n;
}

// Deterministic text-like bytes: words from a small vocabulary, so LZMA has something to find.
std::string text(std::size_t n, std::uint32_t seed) {
  static const char* words[] = {"archive ", "folder ", "stream ", "\xB0\xB2\xD7\xB0 ", "coder ", "header\n", "data ", "the "};
  std::string s;
  std::uint32_t x = seed;
  while (s.size() < n) {
    x = x * 1664525u + 1013904223u;
    s += words[x >> 29];
  }
  s.resize(n);
  return s;
}

// Windows executables for the branch filters: Wine's own PE files when present, else an ELF
// binary (7-Zip applies the same x86 filters to it).
std::vector<fs::path> executables() {
  const fs::path wine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  std::vector<fs::path> out;
  for (const char* n : {"clock.exe", "aclui.dll", "bcrypt.dll"})
    if (fs::exists(wine / n)) out.push_back(wine / n);
  if (out.empty()) out.push_back("/bin/ls");
  return out;
}

// The tree every archive is made from. Each test makes its own: ctest runs the cases of this
// executable as separate processes in parallel.
fs::path make_source_tree(const fs::path& r) {
    write_file(r / "readme.txt", text(300000, 1));
    write_file(r / "docs/guide.txt", text(40000, 2));
    write_file(r / u8(u8"中文目录/说明.txt"), text(5000, 3));
    write_file(r / "docs/big.txt", text(700000, 4));
    write_file(r / "empty.txt", "");
    fs::create_directories(r / "empty-dir/inner");
    for (const auto& exe : executables()) {
      fs::create_directories(r / "bin");
      fs::copy_file(exe, r / "bin" / exe.filename(), fs::copy_options::overwrite_existing);
    }
    return r;
}

struct MatrixCase {
  const char* name;
  std::vector<std::string> switches;
  std::string password;
};

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

class Matrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(Matrix, ExtractsWhat7ZipExtracts) {
  const MatrixCase& c = GetParam();
  fs::path dir = scratch(test_name());
  fs::path archive = dir / "t.7z";
  make_archive(archive, make_source_tree(dir / "src"), c.switches);
  bool volumes = fs::exists(dir / "t.7z.001");
  if (volumes) archive = dir / "t.7z.001";
  reference_extract(archive, dir / "ref", c.password);
  auto ref = read_tree(dir / "ref");
  // One thread, and the block decoder on four (used then for every LZMA2 stream, one block or
  // many).
  for (std::string threads : {"-mmt1", "-mmt4"}) {
    SCOPED_TRACE(threads);
    fs::path out = dir / ("out" + threads);
    // The installer's command form: names "*", password always given (empty as two quotes).
    RunResult r = sevenzip("x  \"" + archive.string() + "\" -hide -y \"" + out.string() + "/\" *  -p\"" +
                           c.password + "\" " + threads);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    auto ours = read_tree(out);
    EXPECT_EQ(ours.size(), ref.size());
    for (const auto& [path, bytes] : ref) {
      auto it = ours.find(path);
      ASSERT_NE(it, ours.end()) << path;
      EXPECT_TRUE(it->second == bytes) << path << " differs";
    }
    // Modification times as 7-Zip sets them.
    struct stat a {}, b {};
    ASSERT_EQ(stat((dir / "ref/readme.txt").c_str(), &a), 0);
    ASSERT_EQ(stat((out / "readme.txt").c_str(), &b), 0);
    EXPECT_EQ(a.st_mtime, b.st_mtime);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SevenZipMade, Matrix,
    ::testing::Values(MatrixCase{"lzma2_solid", {}, ""}, MatrixCase{"mx5_bcj", {"-mx5"}, ""},
                      MatrixCase{"mx9_bcj2", {"-mx9"}, ""}, MatrixCase{"ppmd", {"-m0=PPMd"}, ""},
                      MatrixCase{"lzma_non_solid", {"-m0=LZMA", "-ms=off"}, ""}, MatrixCase{"store", {"-mx0"}, ""},
                      MatrixCase{"delta_lzma", {"-m0=Delta:4", "-m1=LZMA"}, ""},
                      MatrixCase{"arm64_lzma2", {"-m0=ARM64", "-m1=LZMA2"}, ""},
                      MatrixCase{"aes", {u8(u8"-p密码 pw")}, u8(u8"密码 pw")},
                      MatrixCase{"aes_header", {"-pSecret", "-mhe=on", "-mx9"}, "Secret"},
                      MatrixCase{"aes_non_solid", {"-pSecret", "-ms=off"}, "Secret"},
                      MatrixCase{"volumes", {"-v100k"}, ""},
                      // LZMA2 in independent blocks of 256 KiB, as packages are written for
                      // parallel decoding: plain, behind BCJ2, and encrypted.
                      MatrixCase{"lzma2_blocks", {"-m0=LZMA2:c=256k"}, ""},
                      MatrixCase{"bcj2_blocks", {"-mx9", "-m0=LZMA2:c=256k"}, ""},
                      MatrixCase{"aes_blocks", {"-pSecret", "-m0=LZMA2:c=256k"}, "Secret"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvx::arc::test
