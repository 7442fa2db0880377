// The exports of 7-zip32.dll. Every archive the installer unpacks passes through SevenZip(); the
// work is the engine's (engine.h), this file only adapts the calling conventions.
#include <windows.h>

#include <cstring>

#include <string>
#include <vector>

#include "archiver/engine.h"
#include "platform/text_convert.h"

namespace {

using ArchiverProc = BOOL(CALLBACK*)(HWND, UINT, UINT, LPVOID);

// The callback registered with SevenZipSetOwnerWindowEx, and the window it came with.
ArchiverProc g_proc = nullptr;
HWND g_owner = nullptr;
LONG g_running = 0;

constexpr WORD kVersion = 100;  // 1.00

class CallbackSink final : public qvx::arc::ProgressSink {
 public:
  CallbackSink(ArchiverProc proc, HWND hwnd) : proc_(proc), hwnd_(hwnd) {
    msg_ = RegisterWindowMessageW(L"wm_arcextract");
  }
  bool progress(qvx::arc::ProgressState state, const qvx::arc::ProgressInfo& info) override {
    return proc_(hwnd_, msg_, state, const_cast<std::uint8_t*>(info.data())) != FALSE;
  }

 private:
  ArchiverProc proc_;
  HWND hwnd_;
  UINT msg_;
};

// One extraction at a time: the flag is what SevenZipGetRunning reports.
class RunningGuard {
 public:
  RunningGuard() : owner_(InterlockedExchange(&g_running, 1) == 0) {}
  ~RunningGuard() {
    if (owner_) InterlockedExchange(&g_running, 0);
  }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;
  bool owner() const { return owner_; }

 private:
  bool owner_;
};

void put_hex4(std::string& text, int v) {
  for (int i = 0; i < 4; ++i) text += "0123456789ABCDEF"[(v >> (12 - 4 * i)) & 0xF];
}

// The output buffer gets a result line ("OK" or "Error 0x8013") and then, each after CR LF, one
// line per file that could not be written: code, system error, path (the form
// parse_archiver_output reads). Only whole lines are written; what does not fit is left out.
void put_output(LPSTR out, DWORD size, int code, const std::vector<qvx::arc::Failure>& failures) {
  if (!out || size == 0) return;
  std::string text = code == 0 ? "OK" : "Error 0x";
  if (code != 0) put_hex4(text, code);
  if (text.size() >= size) text.resize(size - 1);
  for (const qvx::arc::Failure& f : failures) {
    std::string line = "\r\n";
    put_hex4(line, static_cast<int>(f.code));
    line += ' ';
    char number[16];
    int n = 0;
    std::uint32_t v = f.system_error;
    do {
      number[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (n) line += number[--n];
    line += ' ';
    line += qvx::utf16_to_gbk(f.path);
    if (text.size() + line.size() >= size) break;
    text += line;
  }
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI SevenZip(HWND hwnd, LPCSTR cmd, LPSTR out, DWORD out_size) {
  RunningGuard running;
  int code = 0;
  std::vector<qvx::arc::Failure> failures;
  if (!running.owner()) {
    code = static_cast<int>(qvx::arc::Code::already_running);
  } else if (!cmd) {
    code = static_cast<int>(qvx::arc::Code::command_name);
  } else {
    ArchiverProc proc = g_proc;
    CallbackSink sink(proc, hwnd ? hwnd : g_owner);
    code = static_cast<int>(qvx::arc::run_command(cmd, proc ? &sink : nullptr, &failures));
  }
  put_output(out, out_size, code, failures);
  return code;
}

__declspec(dllexport) BOOL WINAPI SevenZipSetOwnerWindowEx(HWND hwnd, ArchiverProc proc) {
  g_owner = hwnd;
  g_proc = proc;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI SevenZipKillOwnerWindowEx(HWND hwnd) {
  (void)hwnd;
  g_owner = nullptr;
  g_proc = nullptr;
  return TRUE;
}

__declspec(dllexport) WORD WINAPI SevenZipGetVersion(void) { return kVersion; }

__declspec(dllexport) BOOL WINAPI SevenZipGetRunning(void) { return g_running != 0; }

__declspec(dllexport) BOOL WINAPI SevenZipCheckArchive(LPCSTR name, int mode) {
  (void)mode;
  return name && qvx::arc::check_archive(name) ? TRUE : FALSE;
}

}  // extern "C"
