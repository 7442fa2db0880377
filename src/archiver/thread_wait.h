// A decoder thread that works ahead of the reader, and the reader's wait for it: on Windows in
// slices, calling the keep-alive after each, so that the caller's window keeps answering while a
// block decodes.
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

// The thread and the two auto-reset events it and the reader signal each other with:
// `to_reader` (something is ready for the reader) and `to_producer` (room was made, or the owner
// wants it to stop).
class ProducerThread {
 public:
  ProducerThread() {
    Thread_CONSTRUCT(&thread_)
    Event_Construct(&to_reader);
    Event_Construct(&to_producer);
  }
  ~ProducerThread() {
    stop();
    if (Event_IsCreated(&to_reader)) (void)Event_Close(&to_reader);
    if (Event_IsCreated(&to_producer)) (void)Event_Close(&to_producer);
  }
  ProducerThread(const ProducerThread&) = delete;
  ProducerThread& operator=(const ProducerThread&) = delete;

  bool start(THREAD_FUNC_TYPE fn, void* arg) {
    return AutoResetEvent_CreateNotSignaled(&to_reader) == 0 && AutoResetEvent_CreateNotSignaled(&to_producer) == 0 &&
           Thread_Create(&thread_, fn, arg) == 0;
  }

  // Wakes a producer waiting on to_producer and waits for it to end. The owner sets its own stop
  // flag first, so the woken producer returns instead of working on.
  void stop() {
    if (!Thread_WasCreated(&thread_)) return;
    (void)Event_Set(&to_producer);
    (void)Thread_Wait_Close(&thread_);
  }

  CAutoResetEvent to_reader, to_producer;

 private:
  CThread thread_;
};

}  // namespace qvx::arc
