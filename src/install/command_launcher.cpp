// The command launcher: the shell for absolute paths (documents open with their application),
// a process start for a program named without a drive. The setup runs elevated, so such a name
// is looked up by the program itself and the process started from that full path: Windows' own
// search would try the folder the setup was downloaded to first, where anything may lie.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "core/command_launcher_split.h"
#include "install/process_wait.h"
#include "install/run_programs.h"
#include "platform/program_search.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {
namespace {

struct PidlTraits {
  using type = PIDLIST_ABSOLUTE;
  static type invalid() { return nullptr; }
  static void close(type p) { ILFree(p); }
};

void shell_launch(const LaunchPlan& plan, int show, bool wait) {
  com_init com;
  const std::wstring file = widen(plan.file);
  const std::wstring parameters = widen(plan.parameters);
  // Asking for the item's own context-menu verb needs the item's ID list (Wine refuses the
  // request without one). A path that names nothing has none: the plain request then fails
  // quietly instead.
  unique_resource<PidlTraits> pidl(ILCreateFromPathW(file.c_str()));

  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | (pidl ? SEE_MASK_INVOKEIDLIST : 0);
  sei.lpVerb = L"open";
  sei.lpFile = file.c_str();
  sei.lpParameters = parameters.c_str();
  sei.nShow = show;
  sei.lpIDList = pidl.get();
  if (!ShellExecuteExW(&sei)) return;
  // A document handed to a running application (or over DDE) yields no process to wait for.
  unique_handle process(sei.hProcess);
  if (process && wait) wait_for_process(process.get(), INFINITE);
}

void process_start(const LaunchPlan& plan, int show, bool wait) {
  const std::wstring program = find_program(widen(plan.file));
  if (program.empty()) return;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi{};
  // The program's own argument 0 is the path it was found at; CreateProcessW may write into the
  // line's buffer.
  std::wstring line = L"\"" + program + L"\"";
  if (!plan.parameters.empty()) line += L" " + widen(plan.parameters);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    return;
  }
  unique_handle process(pi.hProcess);
  unique_handle thread(pi.hThread);
  if (wait) {
    wait_for_process(process.get(), INFINITE);
  } else {
    WaitForInputIdle(process.get(), 1000);
  }
}

}  // namespace

void launch_command(const Text& command_line, bool wait, bool hidden) {
  const LaunchPlan plan = plan_launch(command_line);
  const int show = hidden ? SW_HIDE : SW_SHOWNORMAL;
  if (plan.shell) {
    shell_launch(plan, show, wait);
  } else {
    process_start(plan, show, wait);
  }
}

}  // namespace qvx
