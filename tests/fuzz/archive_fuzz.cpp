// libFuzzer over the archive engine: any bytes as an archive (found behind leading bytes or not),
// header parsing, the coder graph and every decoder, the CRC checks and the path rules. Nothing
// is written to disk; the extraction loop's file handling is covered by the native tests.
#include <cstddef>
#include <cstdint>

#include "7zCrc.h"
#include "archiver/engine.h"
#include "archiver/name_match.h"
#include "archiver/open_archive.h"
#include "archiver/safe_path.h"

using namespace qvx::arc;

namespace {

// Small limits keep each input fast under the sanitizers; the code paths are the same. The memory
// cap refuses what a mutated header states beyond it (dictionaries, PPMd models) the way the
// program refuses its own cap, without mapping and zero-filling megabytes first; every seed still
// decodes in full under it (their dictionaries shrink to their files, the PPMd seed uses 64 KiB).
// Garbage decodes only up to the output cap, a few times the largest seed file.
constexpr std::uint64_t kMemoryCap = 2u << 20;  // a BCJ2 folder's four streams take about 1 MiB of buffers
constexpr unsigned kAesCyclesCap = 8;
constexpr std::uint64_t kOutputCap = 16u << 10;

void decode_folder(const Archive& a, std::size_t folder, DecodeContext& ctx, std::uint64_t& budget) {
  SourcePtr src;
  if (make_folder_source(a.streams, folder, ctx, src) != Code::ok) return;
  const Folder& f = a.streams.folders[folder];
  static std::uint8_t buf[1 << 16];
  for (std::uint32_t i = 0; i < f.num_substreams; ++i) {
    const Substream& s = a.streams.substreams[f.first_substream + i];
    std::uint64_t left = s.size;
    std::uint32_t crc = CRC_INIT_VAL;
    while (left > 0) {
      if (budget == 0) return;
      std::size_t got = 0;
      std::size_t want = static_cast<std::size_t>(left < sizeof buf ? left : sizeof buf);
      if (src->read(buf, want, got) != Code::ok || got == 0) return;
      crc = CrcUpdate(crc, buf, got);
      left -= got;
      budget = got > budget ? 0 : budget - got;
    }
    if (s.crc && CRC_GET_DIGEST(crc) != *s.crc) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  init_primitives();
  MemoryInStream in({data, size});
  MemoryBudget memory(kMemoryCap);
  const std::u16string password = u"pw";
  DecodeContext ctx{in, memory, &password, {}};
  ctx.aes_cycles_cap = kAesCyclesCap;
  ctx.read_ahead = false;
  Archive a;
  if (open_archive(ctx, a) != Code::ok) return 0;
  for (const auto& e : a.entries) {
    (void)safe_path_parts(e.name);
    (void)name_selected({u"*"}, {u"a*/b?"}, e.name);
  }
  std::uint64_t budget = kOutputCap;
  for (std::size_t f = 0; f < a.streams.folders.size() && budget > 0; ++f) decode_folder(a, f, ctx, budget);
  return 0;
}
