/*
 * Turns a command text or a path into work on an archive. Both run_command() and check_archive()
 * first prepare the primitives' tables, then open the input, joining numbered parts where needed,
 * and read the archive's header under a fresh memory budget. Checking stops there, while a run
 * goes on to prepare the output root and extract. The first step that fails decides the result.
 */
#include "archiver/engine.h"

#include "7zCrc.h"
#include "Aes.h"
#include "Sha256.h"
#include "archiver/command.h"
#include "archiver/open_archive.h"
#include "platform/text_convert.h"

namespace qvx::arc {
namespace {

// Runs are serialised by the callers (the DLL refuses a second concurrent run), so a plain flag
// is enough.
bool g_primitives_ready = false;

// The size test asks for at least one character before the suffix.
bool ends_with_001(const std::u16string& p) {
  return p.size() > 4 && p.compare(p.size() - 4, 4, u".001") == 0;
}

}  // namespace

void init_primitives() {
  if (g_primitives_ready) return;
  CrcGenerateTable();
  AesGenTables();
  Sha256Prepare();
  g_primitives_ready = true;
}

std::unique_ptr<InStream> open_archive_input(const std::u16string& path) {
  auto first = os::open_input(path);
  if (!first || !ends_with_001(path)) return first;
  std::vector<std::unique_ptr<InStream>> parts;
  parts.push_back(std::move(first));
  // Cuts the digits but keeps the dot: a.7z.001 leaves "a.7z.", to which 002 is added.
  std::u16string stem = path.substr(0, path.size() - 3);
  // The first part that does not open ends the set, so with 001, 002 and 004 present only two are
  // joined. Numbers are padded to three digits and grow beyond that: 999, then 1000.
  for (unsigned n = 2; n < 100000; ++n) {
    std::u16string num;
    for (unsigned v = n; v; v /= 10) num.insert(num.begin(), static_cast<char16_t>(u'0' + v % 10));
    while (num.size() < 3) num.insert(num.begin(), u'0');
    auto next = os::open_input(stem + num);
    if (!next) break;
    parts.push_back(std::move(next));
  }
  return std::make_unique<ConcatInStream>(std::move(parts));
}

Code run_command(std::string_view command_gbk, ProgressSink* sink, std::vector<Failure>* failures) {
  init_primitives();
  Command cmd;
  Code c = parse_command(gbk_to_utf16(command_gbk), cmd);
  if (failed(c)) return c;
  auto in = open_archive_input(cmd.archive);
  if (!in) return Code::not_archive;
  MemoryBudget memory(MemoryBudget::default_cap());
  // The context points at the password inside cmd and refers to in and memory, so these must
  // outlive it; only other fields of cmd are moved from below.
  DecodeContext ctx{*in, memory, cmd.password ? &*cmd.password : nullptr, {}};
  ctx.threads = cmd.threads;
  Archive a;
  c = open_archive(ctx, a);
  if (failed(c)) return c;
  ExtractRequest req;
  req.root = os::output_root(cmd.output_dir.empty() ? std::u16string(u".") : cmd.output_dir);
  req.display_root = cmd.output_dir;
  req.flat = cmd.flat;
  req.includes = std::move(cmd.includes);
  req.excludes = std::move(cmd.excludes);
  req.failures = failures;
  // Comes after the header was read, so an archive that does not open leaves no new directory
  // behind.
  if (req.root.empty() || !os::create_directories(req.root)) return Code::make_directory;
  return extract_archive(a, ctx, req, sink);
}

bool check_archive(std::string_view path_gbk) {
  init_primitives();
  auto in = open_archive_input(gbk_to_utf16(path_gbk));
  if (!in) return false;
  MemoryBudget memory(MemoryBudget::default_cap());
  // No password: an encrypted header counts as unreadable, as it cannot be checked.
  DecodeContext ctx{*in, memory, nullptr, {}};
  Archive a;
  return !failed(open_archive(ctx, a));
}

}  // namespace qvx::arc
