// Waiting for a decoder thread from the thread that reads: on Windows in slices, calling the
// keep-alive after each, so that the caller's window keeps answering while a block decodes.
#pragma once

#include <functional>

#include "Threads.h"

namespace qvx::arc {

// How long a read waits for a decoder thread before it calls the keep-alive (Windows only).
inline constexpr unsigned kKeepAliveMs = 100;

// Waits for the event; on Windows in slices, calling keep_alive after each (false stops the wait
// and gives false with stopped set). Elsewhere (the native front end has no window) it simply
// waits. False without stopped: the wait itself failed.
inline bool wait_for(CAutoResetEvent& e, const std::function<bool()>& keep_alive, bool& stopped) {
#ifdef _WIN32
  for (;;) {
    const DWORD r = WaitForSingleObject(e, keep_alive ? kKeepAliveMs : INFINITE);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_TIMEOUT) return false;
    if (!keep_alive()) {
      stopped = true;
      return false;
    }
  }
#else
  (void)keep_alive;
  (void)stopped;
  return Event_Wait(&e) == 0;
#endif
}

}  // namespace qvx::arc
