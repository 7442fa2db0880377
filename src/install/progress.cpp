/*
 * Lines go to the run log at once and to the window through a sink, either directly or gathered in
 * a shared queue until a flush. A flush prefers the batch sink over the line sink; with neither
 * set, its lines reach the log alone. Pumping runs window code, which may call back into these
 * functions.
 */
#include "install/progress.h"

#include <windows.h>

#include "platform/run_log.h"
#include "platform/unique_resource.h"

namespace qvx {
namespace {
ProgressLineSink g_sink;
ProgressLinesSink g_lines_sink;
std::vector<std::string> g_queued;
}  // namespace

void set_progress_line_sink(ProgressLineSink sink) { g_sink = std::move(sink); }
void set_progress_lines_sink(ProgressLinesSink sink) { g_lines_sink = std::move(sink); }

void queue_progress_line(std::string_view text) {
  log_line(text);
  g_queued.emplace_back(text);
}

void flush_progress_lines() {
  if (g_queued.empty()) return;
  std::vector<std::string> lines;
  lines.swap(g_queued);  // a sink that pumps messages may queue more
  if (g_lines_sink) {
    g_lines_sink(lines);
  } else if (g_sink) {
    for (const auto& line : lines) g_sink(line);
  }
}

void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The loop that owns the thread must see the quit request too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Peeking on would fetch the reposted quit again, without end.
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void progress_line(std::string_view text) {
  flush_progress_lines();  // lines stay in the order they were made
  log_line(text);
  pump_messages();
  if (g_sink) g_sink(text);
}

void message_pumping_wait(unsigned milliseconds) {
  unique_handle timer(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  if (!timer) {
    // Without a timer the delay is still kept, but no window events run during it.
    Sleep(milliseconds);
    return;
  }
  LARGE_INTEGER due{};
  // Negative means relative to now, in 100 ns units: 50 ms becomes -500000.
  due.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;
  if (!SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE)) {
    Sleep(milliseconds);
    return;
  }
  HANDLE h = timer.get();
  while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT & 0xFF) != WAIT_OBJECT_0) {
    pump_messages();
  }
}

}  // namespace qvx
