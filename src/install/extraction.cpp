#include "install/extraction.h"

#include <windows.h>

#include <array>

#include "core/dll_args.h"
#include "install/dll_calls.h"
#include "install/install_view.h"
#include "install/progress.h"
#include "platform/run_log.h"
#include "startup/archiver_client.h"

namespace qvx {
namespace {

constexpr std::string_view kExtractLine = "抽取: ";

// The archiver reports every 256 KiB and at each file. At this interval the status list gets the
// files reported since the last tick, the window gets its events (a large file
// reports many times without a new line, and the window still repaints and its Cancel button
// answers) and the bar moves: moving it costs a window message that the system answers slowly (a
// third of a millisecond or more under Wine). The end of the extraction always shows.
constexpr unsigned kTickMs = 50;

// Hosts' hooks take one 32-bit argument; the 15-slot call restores the stack either way.
void call_hook(RoutineAddress hook, std::uintptr_t argument) {
  if (!hook) return;
  std::array<std::uintptr_t, 15> slots{};
  slots[0] = argument;
  call_with_15_slots(hook, slots);
}

}  // namespace

void installation_progress(SetupState& s, const Text& file, int percent) {
  static int bar_shown = -1;
  static unsigned last_tick = 0;
  if (s.reported_files.empty()) bar_shown = -1;  // the first report of an installation
  // The first name is a file written like every other: it gets its line and its log entry, or
  // the uninstaller would never learn of it and leave it (and its folder) behind.
  if (!file.empty() && (s.reported_files.empty() || file != s.reported_files.back())) {
    s.reported_files.push_back(file);
    const Text prefix = s.install_dir.str() + "\\";
    Text relative = file;
    if (const std::size_t at = relative.find(prefix); at != Text::npos) relative.erase(at, prefix.size());
    s.installed_files_log += file + "\r\n";
    // Hooks come in pairs (percentage, file name), one pair per host request; every pair is
    // called, so a request after a refused one still hears about the files. A host may keep the
    // name's address, so it points to a copy that stays put until the process ends (the list of
    // reported files moves its entries as it grows).
    const char* kept = nullptr;
    for (std::size_t i = 1; i < s.progress_hooks.size(); i += 2) {
      if (!s.progress_hooks[i]) continue;
      if (!kept) kept = kept_text(s, file);
      call_hook(s.progress_hooks[i], reinterpret_cast<std::uintptr_t>(kept));
    }
    queue_progress_line(Text(kExtractLine) + relative);
  }
  const unsigned now = GetTickCount();
  const bool tick = now - last_tick >= kTickMs;
  if (tick) last_tick = now;
  const bool end = file.empty() && percent >= 100;
  // The status list fills at the same tick, a batch of files at a time.
  if (tick || end) flush_progress_lines();
  if (const auto& bar = install_view().set_progress; bar && percent != bar_shown && (tick || end)) {
    bar_shown = percent;
    bar(percent);
  }
  if (tick) pump_messages();
  for (std::size_t i = 0; i < s.progress_hooks.size(); i += 2) {
    call_hook(s.progress_hooks[i], static_cast<std::uintptr_t>(percent));
  }
}

PayloadOutcome extract_payload(SetupState& s) {
  PayloadOutcome outcome;
  outcome.ok = extract_archive(s, s.payload_archive_path, s.install_dir.str(), s.install_password,
                               installation_progress, s.payload_include_list.str(), s.payload_exclude_list.str());
  flush_progress_lines();  // an extraction that stopped early sends no end report
  outcome.archiver_error = archiver_last_error();
  outcome.failed_files = archiver_failed_files();
  if (!outcome.ok) {
    for (const ArchiverFailure& f : outcome.failed_files) {
      log_failure((f.system_error ? "无法写入文件 " : "文件数据已损坏 ") + f.path, f.system_error);
    }
    log_failure("解压 " + s.payload_archive_path + " 到 " + s.install_dir.str() + ": " +
                extraction_failure_text(outcome.archiver_error));
  }
  return outcome;
}

Text extraction_failure_message(const PayloadOutcome& outcome) {
  Text text = extraction_failure_text(outcome.archiver_error);
  if (outcome.failed_files.empty()) return text;
  const ArchiverFailure& first = outcome.failed_files.front();
  text += "\r\n\r\n" + first.path;
  if (first.system_error) text += "\r\n" + system_error_text(first.system_error);
  if (outcome.failed_files.size() > 1) {
    text += "\r\n（另有 " + dec(static_cast<std::int64_t>(outcome.failed_files.size() - 1)) + " 个文件未能写入）";
  }
  return text;
}

Text extraction_failure_text(int archiver_error) {
  switch (archiver_error) {
    case -1:
      return "无法加载解压组件 7-zip32.dll。";
    case 0x800A:  // a file's password is wrong
    case 0x800C:  // a file's CRC does not match
    case 0x8016:  // the header's CRC does not match
    case 0x8017:  // the header is broken
      return "安装数据校验失败：安装密码不正确，或安装包已损坏。";
    case 0x8019:
      return "找不到安装数据：安装包已损坏或不完整。";
    case 0x8012:
    case 0x8013:
      return "无法写入目标文件夹：磁盘空间不足，或没有写入权限。";
    case 0x801E:
      return "内存不足。";
    default: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      Text code;
      for (int shift = 12; shift >= 0; shift -= 4) code += kHex[(archiver_error >> shift) & 0xF];
      return "解压组件报告错误 0x" + code + "。";
    }
  }
}

}  // namespace qvx
