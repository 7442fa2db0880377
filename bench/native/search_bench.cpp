// The package searches on large files, for bench/search:
//   search_bench make PACKAGE SIZE      writes a setup package of SIZE bytes: a stand-in stub image
//                                       (with the marker texts among its constants, as the real
//                                       one), the mode tag, a payload block of incompressible
//                                       bytes and a 64 KiB configuration block
//   search_bench forward PACKAGE        the forward block read of the payload in copy mode, as the
//                                       stub copies the payload out of itself, into a sink that
//                                       only counts the bytes (the peer is cat PACKAGE > /dev/null)
//   search_bench reverse-pairs BIG SMALL PAIRS
//                                       times the configuration block read of BIG and of SMALL
//                                       (200 reads each) alternately in this process; prints one
//                                       line per pair: seconds for BIG, seconds for SMALL
// forward and reverse-pairs end with a line "peak_kib N": the process's peak resident memory.
// Exit code 1 when a block is not found or has the wrong size.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/byte_file.h"
#include "core/package_blocks.h"

namespace {

using namespace qvx;

constexpr std::uint64_t kStubSize = 320 * 1024;
constexpr std::uint64_t kConfigSize = 64 * 1024;

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Resident high-water mark of this process, from the kernel.
long peak_kib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(f);
  return kib;
}

// xorshift: fast, deterministic, and as incompressible as a compressed payload for a search.
struct Noise {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  void fill(std::string& buf) {
    for (std::size_t i = 0; i + 8 <= buf.size(); i += 8) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      std::memcpy(buf.data() + i, &s, 8);
    }
  }
};

int make(const std::string& path, std::uint64_t size) {
  const Bytes tag = blocks::mode_tag_block(blocks::kSetupTag);
  const Bytes payload_head = blocks::make_block(blocks::kPayloadStart, "", blocks::kPayloadEnd);
  const Bytes config_head = blocks::make_block(blocks::kConfigStart, "", blocks::kConfigEnd);
  const std::uint64_t fixed = kStubSize + tag.size() + payload_head.size() + config_head.size() + kConfigSize;
  if (size <= fixed) {
    std::fprintf(stderr, "search_bench: a package needs more than %llu bytes\n",
                 static_cast<unsigned long long>(fixed));
    return 2;
  }
  StdioFile out(path, StdioFile::Mode::create);
  if (!out.is_open()) return 1;
  Noise noise;
  std::string buf(1 << 20, '\0');

  // The stub: noise with the marker texts as NUL-terminated constants, which never match.
  std::string stub(kStubSize, '\0');
  noise.fill(stub);
  std::size_t at = kStubSize / 2;
  for (std::string_view m : {blocks::kModeTagStart, blocks::kModeTagEnd, blocks::kPayloadStart,
                             blocks::kPayloadEnd, blocks::kConfigStart, blocks::kConfigEnd}) {
    std::memcpy(stub.data() + at, m.data(), m.size());
    stub[at + m.size()] = '\0';
    at += m.size() + 1;
  }
  bool ok = out.write(stub) && out.write(tag);

  // The payload block: separator, start marker, 0x01, the content, end marker, 0x01.
  const std::size_t head = 1 + blocks::kPayloadStart.size() + 1;
  ok = ok && out.write(payload_head.substr(0, head));
  for (std::uint64_t left = size - fixed; ok && left > 0;) {
    noise.fill(buf);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
    ok = out.write(std::string_view(buf).substr(0, n));
    left -= n;
  }
  ok = ok && out.write(payload_head.substr(head));

  std::string config(kConfigSize, '\0');
  noise.fill(config);
  ok = ok && out.write(blocks::make_block(blocks::kConfigStart, config, blocks::kConfigEnd));
  return ok ? 0 : 1;
}

// Takes the copy and keeps nothing but its length.
class CountingSink final : public ByteFile {
 public:
  std::uint64_t size() override { return written; }
  bool seek(std::uint64_t) override { return true; }
  std::size_t read(char*, std::size_t) override { return 0; }
  bool write(std::string_view bytes) override {
    written += bytes.size();
    return true;
  }
  std::uint64_t written = 0;
};

int forward(const std::string& path) {
  StdioFile in(path, StdioFile::Mode::read);
  if (!in.is_open()) return 1;
  const std::uint64_t payload_at = kStubSize + blocks::mode_tag_block(blocks::kSetupTag).size() + 1;
  const std::uint64_t config_block = kConfigSize + blocks::make_block(blocks::kConfigStart, "", blocks::kConfigEnd).size();
  CountingSink sink;
  (void)blocks::forward_block_read(in, blocks::kPayloadStart, blocks::kPayloadEnd, &sink);
  // The copy runs from the start marker to the end of the window that holds the end marker.
  if (sink.written < in.size() - payload_at - config_block) {
    std::fprintf(stderr, "search_bench: payload block not copied whole\n");
    return 1;
  }
  std::printf("peak_kib %ld\n", peak_kib());
  return 0;
}

// One configuration block read as the stub does it at start-up: open, read, close.
bool reverse_once(const std::string& path) {
  StdioFile in(path, StdioFile::Mode::read);
  return in.is_open() &&
         blocks::reverse_block_read(in, blocks::kConfigEnd, blocks::kConfigStart).size() == kConfigSize;
}

// One measurement: this many reads in a row, so that a figure is well above the clock's noise.
constexpr int kReadsPerMeasurement = 200;

bool reverse_reads(const std::string& path) {
  bool ok = true;
  for (int i = 0; i < kReadsPerMeasurement; ++i) ok = reverse_once(path) && ok;
  return ok;
}

int reverse_pairs(const std::string& big, const std::string& small, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    const double t0 = now_seconds();
    const bool a = reverse_reads(big);
    const double t1 = now_seconds();
    const bool b = reverse_reads(small);
    const double t2 = now_seconds();
    if (!a || !b) {
      std::fprintf(stderr, "search_bench: configuration block not found\n");
      return 1;
    }
    std::printf("%.9f %.9f\n", t1 - t0, t2 - t1);
  }
  std::printf("peak_kib %ld\n", peak_kib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "make" && argc == 4) return make(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (cmd == "forward" && argc == 3) return forward(argv[2]);
  if (cmd == "reverse-pairs" && argc == 5) return reverse_pairs(argv[2], argv[3], std::atoi(argv[4]));
  std::fputs("usage: search_bench make PACKAGE SIZE | forward PACKAGE | reverse-pairs BIG SMALL PAIRS\n", stderr);
  return 2;
}
