/*
 * Runs external archivers as child processes, moves files and trees between disk and strings, and
 * builds a stored 7z archive byte by byte. make_archive, reference_extract and sevenzip assemble
 * an argument list and go through run; the first two assert a zero exit code, while sevenzip hands
 * the result back for the caller to judge or pass to api_code. write_mini_7z works purely in
 * memory, so its caller has to store the returned bytes.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qvx::arc::test {

fs::path scratch(const std::string& name) {
  fs::path p = fs::path(QVX_ARCHIVER_SCRATCH) / name;
  // Whatever an earlier run left is removed first, so asking twice for the same name wipes the
  // first folder.
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Forks and executes argv[0], then collects output until the pipe closes. The exit code stays -1
// if no pipe could be made or a signal ended the child; 127 is what the child returns when the
// program could not be started.
RunResult run(const std::vector<std::string>& argv) {
  RunResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);  // 7zz takes names and passwords from argv as UTF-8
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    // The pointers borrow argv's strings, which live until execvp replaces the process; execvp
    // needs the null pointer at the end.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop would never see end of file.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after draining the pipe: a child with more output than the pipe holds would
  // otherwise block while the parent waits for it.
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void make_archive(const fs::path& archive, const fs::path& from_dir, const std::vector<std::string>& switches) {
  std::vector<std::string> argv{"7zz", "a", "-bd", "-bso0", "-y"};
  argv.insert(argv.end(), switches.begin(), switches.end());
  argv.push_back(archive.string());
  argv.push_back(from_dir.string() + "/.");
  RunResult r = run(argv);
  // A failed ASSERT returns from this helper alone; the calling test carries on with the failure
  // recorded.
  ASSERT_EQ(r.exit_code, 0) << r.out;
}

void reference_extract(const fs::path& archive, const fs::path& into, const std::string& password) {
  std::vector<std::string> argv{"7zz", "x", "-bd", "-bso0", "-y", "-mmt1", "-o" + into.string()};
  argv.push_back("-p" + password);
  argv.push_back(archive.string());
  RunResult r = run(argv);
  ASSERT_EQ(r.exit_code, 0) << r.out;
}

RunResult sevenzip(const std::string& command, bool progress) {
  std::vector<std::string> argv{SEVENZIP_EXE};
  if (progress) argv.push_back("--progress");
  // The whole command text travels as one argument, so its inner quotes and doubled blanks reach
  // the program unchanged.
  argv.push_back(command);
  return run(argv);
}

// Parses the last "0x" number in the output, so "Error 0x8013" gives 0x8013. A failure without
// such a number gives 0xFFFFFFFF, which keeps it distinct from success.
unsigned api_code(const RunResult& r) {
  if (r.exit_code == 0) return 0;
  std::size_t at = r.out.rfind("0x");
  return at == std::string::npos ? 0xFFFFFFFFu : static_cast<unsigned>(std::stoul(r.out.substr(at), nullptr, 16));
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The map sorts by path, so two trees compare equal whatever order the directory iterator used. A
// missing root gives an empty map.
std::map<std::string, std::string> read_tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).string();  // links stay links
    // The link test has to come first, because is_directory follows a link to its target.
    if (e.is_symlink()) out[rel] = "<link>";
    else if (e.is_directory()) out[rel] = "<dir>";
    else out[rel] = read_file(e.path());
  }
  return out;
}

namespace {

// 7z's variable-length number: the leading one bits of the first byte count the bytes that follow,
// its remaining bits hold the top of the value, and the rest is little-endian. For 300 (0x12C), n
// is 1, the first byte is 0x80 | 1 = 0x81, then comes 0x2C.
void put_number(std::string& o, std::uint64_t v) {
  for (int n = 0; n < 8; ++n) {
    if (v < (1ull << (7 * (n + 1)))) {
      o += static_cast<char>((0xFF00 >> n & 0xFF) | (v >> (8 * n)));
      for (int i = 0; i < n; ++i) o += static_cast<char>(v >> (8 * i));
      return;
    }
  }
  // Values from 2^56 up need all eight bytes after a first byte of 0xFF.
  o += static_cast<char>(0xFF);
  for (int i = 0; i < 8; ++i) o += static_cast<char>(v >> (8 * i));
}

void put32(std::string& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o += static_cast<char>(v >> (8 * i));
}

void put64(std::string& o, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) o += static_cast<char>(v >> (8 * i));
}

// Packs flags from the highest bit down and pads the last byte with zeros: {1, 0, 1} becomes 0xA0,
// and nine flags take two bytes.
std::string bits(const std::vector<bool>& v) {
  std::string o((v.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i]) o[i / 8] = static_cast<char>(o[i / 8] | 0x80 >> (i % 8));
  return o;
}

std::uint32_t crc(const std::string& s) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

void put_record(std::string& h, std::uint8_t id, const std::string& body) {
  h += static_cast<char>(id);
  put_number(h, body.size());
  h += body;
}

}  // namespace

std::string write_mini_7z(const std::vector<MiniEntry>& entries) {
  std::string packed, header;
  std::vector<const MiniEntry*> streams;
  // empty_stream has one flag per entry, but empty_file and anti have one per entry without data,
  // as the format numbers them.
  std::vector<bool> empty_stream, empty_file, anti;
  for (const auto& e : entries) {
    bool has_data = !e.is_dir && !e.is_anti && !e.data.empty();
    empty_stream.push_back(!has_data);
    if (has_data) {
      streams.push_back(&e);
      packed += e.data;
    } else {
      empty_file.push_back(!e.is_dir);
      anti.push_back(e.is_anti);
    }
  }
  header += '\x01';
  if (!streams.empty()) {
    header += '\x04';
    header += '\x06';  // pack info: one stream at offset 0
    put_number(header, 0);
    put_number(header, 1);
    header += '\x09';
    put_number(header, packed.size());
    header += '\x00';
    header += '\x07';  // one folder, one Copy coder
    header += '\x0B';
    put_number(header, 1);
    header += '\x00';
    put_number(header, 1);
    header += '\x01';
    header += '\x00';
    header += '\x0C';
    put_number(header, packed.size());
    header += '\x00';
    header += '\x08';  // substreams with sizes and CRCs
    header += '\x0D';
    put_number(header, streams.size());
    header += '\x09';
    // The last size is left out because a reader derives it from the folder's total: for 5, 7 and
    // 9 bytes, 5 and 7 are written and 21 - 12 gives 9.
    for (std::size_t i = 0; i + 1 < streams.size(); ++i) put_number(header, streams[i]->data.size());
    header += '\x0A';
    header += '\x01';
    for (const auto* s : streams) put32(header, crc(s->data));
    header += '\x00';
    header += '\x00';
  }
  header += '\x05';
  put_number(header, entries.size());
  if (!streams.empty() || !entries.empty()) {
    if (streams.size() != entries.size()) {
      put_record(header, 0x0E, bits(empty_stream));
      put_record(header, 0x0F, bits(empty_file));
      put_record(header, 0x10, bits(anti));
    }
    // The leading zero byte says the names are stored inline. The explicit length is needed since
    // a plain literal would end at its first zero.
    std::string names("\x00", 1);
    for (const auto& e : entries) {
      for (char16_t c : e.name) {
        names += static_cast<char>(c & 0xFF);
        names += static_cast<char>(c >> 8);
      }
      names += std::string("\x00\x00", 2);
    }
    put_record(header, 0x11, names);
    std::string attrs;
    attrs += '\x00';
    std::vector<bool> defined;
    std::string values;
    for (const auto& e : entries) {
      defined.push_back(e.attrib.has_value());
      if (e.attrib) put32(values, *e.attrib);
    }
    // One bit per entry tells whether it has attributes; values follow just for those that do.
    attrs += bits(defined);
    attrs += '\x00';
    attrs += values;
    put_record(header, 0x15, attrs);
  }
  header += '\x00';
  header += '\x00';

  // The start header locates the main header by its distance from byte 32, which equals the packed
  // size. Each CRC covers finished bytes, so the header is completed first, then this block, then
  // the signature part.
  std::string start;
  put64(start, packed.size());
  put64(start, header.size());
  put32(start, crc(header));
  std::string out("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  put32(out, crc(start));
  out += start;
  return out + packed + header;
}

}  // namespace qvx::arc::test
