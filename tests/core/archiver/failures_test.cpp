// What a damaged, foreign or hostile archive does: the right return value, and nothing corrupt
// or out of place on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
    s += "alpha beta gamma delta "[(x >> 24) % 20];
  }
  return s;
}

// Two files in separate folders, so one can break while the other stays intact.
fs::path two_file_archive(const fs::path& dir, const std::vector<std::string>& switches) {
  write_file(dir / "src/a.txt", words(200000, 1));
  write_file(dir / "src/b.txt", words(200000, 2));
  make_archive(dir / "t.7z", dir / "src", switches);
  return dir / "t.7z";
}

std::string extract_cmd(const fs::path& archive, const fs::path& out, const std::string& pw = "") {
  return "x \"" + archive.string() + "\" -hide -y \"" + out.string() + "/\" * -p\"" + pw + "\"";
}

std::vector<std::string> files_in(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : read_tree(root))
    if (bytes != "<dir>") out.push_back(path);
  return out;
}

// A disk that fills up while a file is written: the file size limit stands in for it (with its
// signal ignored, a write beyond the limit fails as on a full disk).
TEST(Failures, AFileThatCannotBeFinishedIsRemovedAndNamed) {
  fs::path dir = scratch(test_name());
  write_file(dir / "src/small.txt", "small\n");
  write_file(dir / "src/large.txt", words(600000, 3));
  make_archive(dir / "t.7z", dir / "src", {"-mx1"});
  RunResult r = run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 256; exec \"$0\" \"$1\"", SEVENZIP_EXE,
                     extract_cmd(dir / "t.7z", dir / "out")});
  EXPECT_EQ(api_code(r), 0x8013u) << r.out;
  EXPECT_EQ(files_in(dir / "out"), std::vector<std::string>{"small.txt"});  // no partial large.txt
  EXPECT_NE(r.out.find((dir / "out" / "large.txt").string() + ": 0x8013, errno 27"), std::string::npos) << r.out;
}

TEST(Failures, WrongPasswordLeavesNoFile) {
  for (bool encrypted_header : {false, true}) {
    fs::path dir = scratch(test_name() + (encrypted_header ? "-mhe" : ""));
    std::vector<std::string> sw{"-pright"};
    if (encrypted_header) sw.push_back("-mhe=on");
    fs::path a = two_file_archive(dir, sw);
    RunResult r = sevenzip(extract_cmd(a, dir / "out", "wrong"));
    EXPECT_EQ(api_code(r), 0x800Au) << r.out;
    EXPECT_EQ(files_in(dir / "out"), std::vector<std::string>{});
    r = sevenzip(extract_cmd(a, dir / "out2"));  // no password at all (-p"")
    EXPECT_EQ(api_code(r), 0x800Au) << r.out;
  }
}

TEST(Failures, TruncatedAndForeignInput) {
  fs::path dir = scratch(test_name());
  fs::path a = two_file_archive(dir, {});
  std::string bytes = read_file(a);
  struct Case {
    const char* name;
    std::string content;
    unsigned code;
  };
  const Case cases[] = {
      {"half", bytes.substr(0, bytes.size() / 2), 0x8017},      // the header lies beyond the end
      {"no-header-end", bytes.substr(0, bytes.size() - 3), 0x8017},
      {"bad-header-crc", bytes.substr(0, bytes.size() - 1) + static_cast<char>(bytes.back() ^ 0x10), 0x8016},
      {"text", words(5000, 9), 0x8019},
      {"empty-file", "", 0x8019},
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.content);
    RunResult r = sevenzip(extract_cmd(dir / c.name, dir / (std::string("out-") + c.name)));
    EXPECT_EQ(api_code(r), c.code) << c.name << ": " << r.out;
    EXPECT_EQ(files_in(dir / (std::string("out-") + c.name)), std::vector<std::string>{}) << c.name;
  }
  EXPECT_EQ(api_code(sevenzip(extract_cmd(dir / "missing.7z", dir / "o"))), 0x8019u);
}

TEST(Failures, CorruptDataDeletesOnlyTheBrokenFile) {
  // Stored and compressed, one folder per file: a flipped bit in a.txt's data must not leave a.txt
  // behind (CRC checked while writing), and b.txt must still come out whole.
  for (const char* level : {"-mx0", "-mx5"}) {
    fs::path dir = scratch(test_name() + level);
    fs::path a = two_file_archive(dir, {level, "-ms=off"});
    std::string bytes = read_file(a);
    bytes[32 + 5000] ^= 0x04;  // inside the first pack stream, which holds a.txt
    write_file(a, bytes);
    RunResult r = sevenzip(extract_cmd(a, dir / "out"));
    EXPECT_EQ(api_code(r), 0x800Cu) << level << ": " << r.out;
    EXPECT_EQ(files_in(dir / "out"), std::vector<std::string>{"b.txt"}) << level;
    EXPECT_EQ(read_file(dir / "out/b.txt"), read_file(dir / "src/b.txt"));
  }
}

// The block decoder (four threads) against one thread on a solid stream of 64 KiB blocks: the
// same return value, the same files left, the same progress reports (every file's begin, the
// bytes reported for it, the end), for a damaged block, a wrong password and a full disk.
TEST(Failures, BlockDecoderFailsAsOneThreadDoes) {
  fs::path dir = scratch(test_name());
  for (char name = 'a'; name <= 'f'; ++name) write_file(dir / "src" / (std::string(1, name) + ".txt"), words(150000, name));
  make_archive(dir / "t.7z", dir / "src", {"-m0=LZMA2:c=64k", "-pright"});
  std::string bytes = read_file(dir / "t.7z");
  bytes[32 + bytes.size() / 3] ^= 0x20;  // in the packed data of the third or fourth file
  write_file(dir / "damaged.7z", bytes);
  struct Case {
    const char* name;
    const char* archive;
    const char* password;
    const char* file_limit;  // ulimit -f, in 512-byte blocks
    unsigned code;
  };
  const Case cases[] = {
      {"damaged", "damaged.7z", "right", "unlimited", 0x800A},  // bad data in an encrypted folder
      {"wrong-password", "t.7z", "wrong", "unlimited", 0x800A},
      {"full-disk", "t.7z", "right", "200", 0x8013},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, RunResult> runs;
    for (std::string threads : {"-mmt1", "-mmt4"}) {
      fs::path out = dir / (std::string(c.name) + threads);
      runs[threads] = run({"/bin/sh", "-c", std::string("trap '' XFSZ; ulimit -f ") + c.file_limit + "; exec \"$0\" --progress \"$1\"",
                           SEVENZIP_EXE, extract_cmd(dir / c.archive, out, c.password) + " " + threads});
      EXPECT_EQ(api_code(runs[threads]), c.code) << runs[threads].out;
    }
    auto shown = [&](const std::string& threads) {
      std::string text = runs[threads].out;
      for (std::size_t at; (at = text.find(threads)) != std::string::npos;) text.erase(at, threads.size());
      return text;
    };
    EXPECT_EQ(shown("-mmt1"), shown("-mmt4"));
    EXPECT_EQ(files_in(dir / (std::string(c.name) + "-mmt1")), files_in(dir / (std::string(c.name) + "-mmt4")));
  }
  EXPECT_FALSE(files_in(dir / "damaged-mmt1").empty());  // the files before the damage came out
}

// BCJ2's main stream is read ahead on a second processor when there is one: a damaged main
// stream must fail at the same place as on a machine of one processor (taskset), with the same
// progress reports and the same files left.
TEST(Failures, ReadAheadOfBcj2FailsAsOneProcessorDoes) {
  fs::path dir = scratch(test_name());
  const fs::path wine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  fs::create_directories(dir / "src");
  int n = 0;
  for (const char* name : {"clock.exe", "aclui.dll", "bcrypt.dll", "cabinet.dll"})
    if (fs::exists(wine / name)) fs::copy_file(wine / name, dir / "src" / name), ++n;
  if (n == 0) {
    for (const char* name : {"/bin/ls", "/bin/cp", "/bin/mv"}) fs::copy_file(name, dir / "src" / fs::path(name).filename());
  }
  make_archive(dir / "t.7z", dir / "src", {"-mx9"});
  ASSERT_NE(run({"7zz", "l", "-slt", (dir / "t.7z").string()}).out.find("BCJ2"), std::string::npos);
  std::string bytes = read_file(dir / "t.7z");
  bytes[32 + bytes.size() / 3] ^= 0x20;  // in the main stream's packed data, past the first file
  write_file(dir / "damaged.7z", bytes);
  std::map<std::string, RunResult> runs;
  for (std::string cpus : {"0", "0-63"}) {
    runs[cpus] = run({"taskset", "-c", cpus, SEVENZIP_EXE, "--progress",
                      extract_cmd(dir / "damaged.7z", dir / ("out-" + cpus))});
    EXPECT_EQ(api_code(runs[cpus]), 0x800Cu) << runs[cpus].out;
  }
  auto shown = [&](const std::string& cpus) {
    std::string text = runs[cpus].out;
    const std::string out = (dir / ("out-" + cpus)).string();
    for (std::size_t at; (at = text.find(out)) != std::string::npos;) text.erase(at, out.size());
    return text;
  };
  EXPECT_EQ(shown("0"), shown("0-63"));
  EXPECT_EQ(files_in(dir / "out-0"), files_in(dir / "out-0-63"));
  EXPECT_FALSE(files_in(dir / "out-0-63").empty());  // the files before the damage came out
}

TEST(Failures, UnsupportedMethodWritesNothingOfThatFolder) {
  fs::path dir = scratch(test_name());
  fs::path a = two_file_archive(dir, {"-m0=BZip2"});
  RunResult r = sevenzip(extract_cmd(a, dir / "out"));
  EXPECT_EQ(api_code(r), 0x8023u) << r.out;
  EXPECT_EQ(files_in(dir / "out"), std::vector<std::string>{});
}

TEST(Failures, HostileNamesStayInsideTheOutputDirectory) {
  fs::path dir = scratch(test_name());
  fs::create_directories(dir / "outside");
  write_file(dir / "outside/keep.txt", "untouched");
  // A link placed in the output directory beforehand must not be followed.
  fs::create_directories(dir / "out");
  fs::create_directory_symlink(dir / "outside", dir / "out/linkdir");
  fs::create_symlink(dir / "outside/keep.txt", dir / "out/linkfile");
  constexpr std::uint32_t kUnixLink = 0x8000 | (0120777u << 16);
  auto file = [](std::u16string name, std::string data) {
    MiniEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
  };
  MiniEntry link = file(u"made-link", "../outside/keep.txt");
  link.attrib = kUnixLink;
  MiniEntry anti = file(u"../outside/keep.txt", "");
  anti.is_anti = true;  // an anti item: never deletes anything
  std::vector<MiniEntry> entries{
      file(u"..\\x", "dotdot"),
      file(u"../../escape.txt", "escape"),
      file(u"C:\\x2", "drive"),
      file(u"\\\\h\\s\\x", "unc"),
      file(u"/abs/y", "absolute"),
      file(u"a:b", "stream"),
      file(u"CON", "device"),
      file(u"linkdir/evil.txt", "through a link"),
      file(u"linkfile", "replaces the link"),
      link,
      anti,
  };
  write_file(dir / "hostile.7z", write_mini_7z(entries));
  RunResult r = sevenzip(extract_cmd(dir / "hostile.7z", dir / "out"));
  EXPECT_EQ(api_code(r), 0x8012u) << r.out;  // linkdir/evil.txt cannot get its directory
  auto tree = read_tree(dir / "out");
  std::map<std::string, std::string> want{
      {"x", "dotdot"},   {"escape.txt", "escape"}, {"x2", "drive"},  {"h", "<dir>"},
      {"h/s", "<dir>"},  {"h/s/x", "unc"},         {"abs", "<dir>"}, {"abs/y", "absolute"},
      {"a_b", "stream"}, {"_CON", "device"},       {"linkdir", "<link>"},
      {"linkfile", "replaces the link"},
  };
  EXPECT_EQ(tree, want);
  EXPECT_EQ(read_tree(dir / "outside"), (std::map<std::string, std::string>{{"keep.txt", "untouched"}}));
  EXPECT_FALSE(fs::exists(dir / "escape.txt"));
}

TEST(Failures, FileBlockedByADirectoryCannotBeWritten) {
  fs::path dir = scratch(test_name());
  fs::path a = two_file_archive(dir, {});
  fs::create_directories(dir / "out/a.txt");
  RunResult r = sevenzip(extract_cmd(a, dir / "out"));
  EXPECT_EQ(api_code(r), 0x8013u) << r.out;
  EXPECT_EQ(read_file(dir / "out/b.txt"), read_file(dir / "src/b.txt"));  // the rest still comes out
}

TEST(Failures, ReadOnlyFileIsReplaced) {
  fs::path dir = scratch(test_name());
  write_file(dir / "src/a.txt", "new content");
  make_archive(dir / "t.7z", dir / "src", {});
  write_file(dir / "out/a.txt", "old");
  ASSERT_EQ(chmod((dir / "out/a.txt").c_str(), 0444), 0);
  RunResult r = sevenzip(extract_cmd(dir / "t.7z", dir / "out"));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "out/a.txt"), "new content");
}

}  // namespace
}  // namespace qvx::arc::test
