// Runs a program to its end and collects what it wrote to standard output.
#pragma once

#include <windows.h>

#include <string>

#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx::test {

// Starts a child with its output and error streams on one pipe, drains the pipe, then waits and
// takes the exit code. If the pipe or the process cannot be created, the initial 0xFFFFFFFF stays
// as the exit code.
struct ProcessResult {
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;  // bytes as written
};

inline ProcessResult run_process(const std::string& command_line_gbk, DWORD timeout_ms = 60000) {
  ProcessResult r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) return r;
  unique_handle rd(read_end), wr(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may modify the command line, so it needs a writable buffer.
  std::wstring cmd = widen(command_line_gbk);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    return r;
  }
  unique_handle process(pi.hProcess), thread(pi.hThread);
  // While this process keeps a write end open, ReadFile never sees the pipe close, and the loop
  // would hang after the child exits.
  wr.reset();
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0) r.output.append(buf, got);
  WaitForSingleObject(process.get(), timeout_ms);
  GetExitCodeProcess(process.get(), &r.exit_code);
  return r;
}

}  // namespace qvx::test
