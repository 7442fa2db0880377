/*
 * Waits in slices against one overall deadline, answering sent messages between them.
 */
#include "install/process_wait.h"

namespace qvx {

bool wait_for_process(HANDLE h, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD remaining = INFINITE;
    if (milliseconds != INFINITE) {
      // Unsigned subtraction survives the tick counter's wrap: 0x10 - 0xFFFFFFF0 gives 32 ms.
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= milliseconds) return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
      remaining = milliseconds - elapsed;
    }
    const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, remaining, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;  // timed out, or the handle is not waitable
    MSG msg;
    // The peek itself delivers the sent messages; PM_NOREMOVE leaves posted ones queued.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace qvx
