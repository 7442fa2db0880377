// Waiting for another process from the user-interface thread.
#pragma once

#include <windows.h>

namespace qvx {

// Waits until the handle is signalled or the time is up (INFINITE: no limit); true when it was
// signalled. Messages that other threads send to this thread's windows are delivered meanwhile
// (a started program that broadcasts with SendMessage would otherwise wait for us while we wait
// for it); posted messages such as clicks and repaints stay queued, so no window code runs
// because of the user while we wait.
bool wait_for_process(HANDLE h, DWORD milliseconds);

}  // namespace qvx
