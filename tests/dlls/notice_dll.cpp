// A package DLL that takes part in the wizard: it answers notices as a template host would and
// records the last one for the tests (notice_log).
#include <windows.h>

#include "qvx_host.h"

namespace {
int g_log[4];  // count, notice, first parameter, second parameter
}

extern "C" {

// Vetoes every Back or Next, and keeps the wizard open after the user confirmed leaving it.
QVX_EXPORT int QVX_CALL vapo_msg(int notice, int param1, int param2) {
  ++g_log[0];
  g_log[1] = notice;
  g_log[2] = param1;
  g_log[3] = param2;
  if (notice == QVX_NOTICE_NAVIGATE) return 1;
  if (notice == QVX_NOTICE_EXIT_ANSWERED && param1 == 1) return 1;
  return 0;
}

// Called when the wizard is created: returns its argument, so a test sees the call's result.
QVX_EXPORT int QVX_CALL notice_start(int value) { return value * 2; }

__declspec(dllexport) const int* __cdecl notice_log() { return g_log; }

}  // extern "C"
