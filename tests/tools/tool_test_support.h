// Shared by the package builder's tests: scratch folders, files, running programs, fixtures.
// Paths and texts in these tests are UTF-8 (file names on Linux); GBK literals of the program
// (narrow literals here are GBK too) go through utf8() where a file name is made of them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/text_convert.h"

namespace qvx::tool_test {

namespace fs = std::filesystem;

inline std::string utf8(std::string_view gbk) { return gbk_to_utf8(gbk); }
inline std::string gbk(std::string_view utf8_text) {
  std::string out;
  EXPECT_TRUE(utf8_to_gbk(utf8_text, out)) << "test text without a GBK form";
  return out;
}

// The UTF-8 form of a text written in this file: narrow literals compile to GBK.
#define U8(literal) ::qvx::tool_test::utf8(literal)

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "mksetup-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_file(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string shell_quoted(std::string_view s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a command line through the shell (each argument quoted), capturing both output streams.
// `env` is put in front of the command ("PATH=/nowhere").
inline Outcome run(const std::vector<std::string>& argv, const std::string& env = "") {
  static int counter = 0;
  const fs::path dir = fs::temp_directory_path();
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const std::string out = (dir / ("mksetup-test-out-" + tag)).string();
  const std::string err = (dir / ("mksetup-test-err-" + tag)).string();
  std::string cmd = env.empty() ? "" : env + " ";
  for (const std::string& a : argv) cmd += shell_quoted(a) + " ";
  cmd += ">" + shell_quoted(out) + " 2>" + shell_quoted(err) + " </dev/null";
  const int status = std::system(cmd.c_str());
  Outcome r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

inline std::string fixture(std::string_view name) { return std::string(QVX_FIXTURES) + "/" + std::string(name); }
inline const std::string kMksetup = QVX_MKSETUP;

// Compares two folder trees: the same relative paths, folders and file contents.
inline void expect_same_tree(const fs::path& want, const fs::path& got) {
  std::vector<std::string> a, b;
  for (const auto& e : fs::recursive_directory_iterator(want)) a.push_back(fs::relative(e.path(), want).string());
  for (const auto& e : fs::recursive_directory_iterator(got)) b.push_back(fs::relative(e.path(), got).string());
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  ASSERT_EQ(a, b);
  for (const std::string& rel : a) {
    if (fs::is_regular_file(want / rel)) {
      EXPECT_EQ(read_file((want / rel).string()), read_file((got / rel).string())) << rel;
    }
  }
}

// A file that starts like an x86 Windows program, large enough to pass several buffers of the
// branch converter, and full of E8/E9 bytes for it to work on.
inline std::string program_like_content() {
  std::string s = read_file(fixture("stub32_tk5.exe"));
  std::uint32_t x = 12345;
  while (s.size() < 300000) {
    x = x * 1103515245 + 12345;
    const char c = static_cast<char>(x >> 16);
    s.push_back((x >> 8) % 5 == 0 ? '\xE8' : c);
  }
  return s;
}

// Text that compresses like prose but not to nothing: words drawn from a small vocabulary.
inline std::string wordy_text(std::size_t n, std::uint32_t x) {
  static const char* words[] = {"payload ", "block ", "stream ", "installer ", "thread ", "folder\n", "data ", "the "};
  std::string s;
  while (s.size() < n) {
    x = x * 1664525u + 1013904223u;
    s += words[x >> 29];
  }
  s.resize(n);
  return s;
}

// Where the independent blocks of an LZMA2 stream start, in bytes of output: the chunks that
// reset the dictionary (an uncompressed chunk 0x01, an LZMA chunk with reset mode 3). The stream
// starts at `at` in `bytes`; empty when the chunks run past the end.
inline std::vector<std::uint64_t> lzma2_block_starts(const std::string& bytes, std::size_t at) {
  std::vector<std::uint64_t> starts;
  std::uint64_t out = 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  while (at < bytes.size() && byte(at) != 0) {
    const unsigned control = byte(at);
    if (at + 5 >= bytes.size()) return {};
    if (control == 1 || control == 2) {
      if (control == 1) starts.push_back(out);
      const std::size_t size = (byte(at + 1) << 8 | byte(at + 2)) + 1u;
      at += 3 + size;
      out += size;
      continue;
    }
    if (control < 0x80) return {};
    const unsigned reset = (control >> 5) & 3;
    if (reset == 3) starts.push_back(out);
    out += ((control & 0x1Fu) << 16 | byte(at + 1) << 8 | byte(at + 2)) + 1u;
    at += 5 + (reset >= 2 ? 1 : 0) + (byte(at + 3) << 8 | byte(at + 4)) + 1u;
  }
  return starts;
}

}  // namespace qvx::tool_test
