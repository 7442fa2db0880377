// Starts a Windows program and measures it from outside, for the benchmarks under wine64:
//   bench_probe run PROGRAM [ARGS...]           waits for the program to end; prints
//                                               "seconds S exit E peak_kib K"
//   bench_probe shown CAPTION PROGRAM [ARGS...] waits until a wizard window with that caption is
//                                               visible, ends the program; prints "seconds S"
// S runs from just before CreateProcess. K is the program's peak working set, read while it
// runs (every 10 ms, the last reading before it ends). Exit code 1 when the program cannot be
// started or no window appeared within two minutes.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

double seconds_since(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

// The arguments from `first` on, quoted for CreateProcess (none of ours holds a quote).
std::wstring command_line(wchar_t** argv, int argc, int first) {
  std::wstring cmd;
  for (int i = first; i < argc; ++i) {
    if (!cmd.empty()) cmd += L' ';
    cmd += L'"';
    cmd += argv[i];
    cmd += L'"';
  }
  return cmd;
}

bool start(std::wstring cmd, PROCESS_INFORMATION& pi) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  return CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
}

SIZE_T peak_working_set(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

int run(wchar_t** argv, int argc) {
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  PROCESS_INFORMATION pi{};
  if (!start(command_line(argv, argc, 2), pi)) return 1;
  SIZE_T peak = 0;
  while (WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT) {
    if (const SIZE_T p = peak_working_set(pi.hProcess); p > peak) peak = p;
  }
  const double s = seconds_since(t0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("seconds %.6f exit %lu peak_kib %lu\n", s, code, static_cast<unsigned long>(peak / 1024));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

int shown(wchar_t** argv, int argc) {
  const std::wstring caption = argv[2];
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  PROCESS_INFORMATION pi{};
  if (!start(command_line(argv, argc, 3), pi)) return 1;
  double s = -1;
  while (seconds_since(t0) < 120) {
    HWND w = FindWindowW(L"QvxForm", caption.c_str());
    if (w && IsWindowVisible(w)) {
      s = seconds_since(t0);
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 1) != WAIT_TIMEOUT) break;  // ended without a window
  }
  TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (s < 0) {
    std::fputs("bench_probe: no wizard window\n", stderr);
    return 1;
  }
  std::printf("seconds %.6f\n", s);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring what = argc > 1 ? argv[1] : L"";
  if (what == L"run" && argc > 2) return run(argv, argc);
  if (what == L"shown" && argc > 3) return shown(argv, argc);
  std::fputs("usage: bench_probe run PROGRAM [ARGS...] | shown CAPTION PROGRAM [ARGS...]\n", stderr);
  return 2;
}
