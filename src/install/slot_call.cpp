// The call into a package DLL's export with 15 word-sized arguments.
#include "install/dll_calls.h"

namespace qvx {

#if defined(__i386__)

// The export may remove its arguments itself (stdcall) or leave that to us (cdecl), and may
// declare fewer than 15 parameters; keeping our own stack pointer in a callee-saved register
// and putting it back after the call makes every one of these work.
std::intptr_t call_with_15_slots(std::uintptr_t routine, const std::array<std::uintptr_t, 15>& slots) {
  std::intptr_t result;
  const std::uintptr_t* a = slots.data();
  __asm__ __volatile__(
      "movl %%esp, %%esi\n\t"
      // Slot 15 first, so slot 1 ends up on top: the first parameter.
      "pushl 56(%[a])\n\t"
      "pushl 52(%[a])\n\t"
      "pushl 48(%[a])\n\t"
      "pushl 44(%[a])\n\t"
      "pushl 40(%[a])\n\t"
      "pushl 36(%[a])\n\t"
      "pushl 32(%[a])\n\t"
      "pushl 28(%[a])\n\t"
      "pushl 24(%[a])\n\t"
      "pushl 20(%[a])\n\t"
      "pushl 16(%[a])\n\t"
      "pushl 12(%[a])\n\t"
      "pushl 8(%[a])\n\t"
      "pushl 4(%[a])\n\t"
      "pushl 0(%[a])\n\t"
      "call *%[fn]\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result)
      // Neither input may live in esi (it is clobbered) and neither is read after the call.
      : [a] "r"(a), [fn] "r"(routine)
      : "ecx", "edx", "esi", "memory", "cc");
  return result;
}

#elif defined(__x86_64__)

// One calling convention: the first four arguments in registers, the rest on the stack with
// the caller cleaning up, so the ordinary call covers every export.
std::intptr_t call_with_15_slots(std::uintptr_t routine, const std::array<std::uintptr_t, 15>& slots) {
  using Routine = std::intptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t, std::uintptr_t, std::uintptr_t);
  const auto fn = reinterpret_cast<Routine>(routine);
  const auto& s = slots;
  return fn(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13],
            s[14]);
}

#else
#error "call_with_15_slots needs a definition for this processor"
#endif

}  // namespace qvx
