// Package DLLs: loaded from the configuration, called with typed arguments, told about every
// wizard and uninstaller event.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/setup_state.h"

namespace qvx {

// Calls the configured exports whose moment matches this window (0 = setup wizard, 1 =
// uninstall window), loading each DLL once.
void startup_dll_calls(SetupState& s);

// Sends a notice to every loaded DLL's "vapo_msg" and returns the answers in load order (-1 for
// a DLL without the export). The notice text is the readable form, e.g. "，整数型，1005".
std::vector<std::int32_t> notify_dlls(SetupState& s, std::string_view notice_text);

// True when some answer is 1.
inline bool any_veto(const std::vector<std::int32_t>& answers) {
  for (std::int32_t a : answers) {
    if (a == 1) return true;
  }
  return false;
}

// Calls a routine with 15 word-sized arguments, slot 1 first; the caller restores its own stack
// pointer, so routines that remove their arguments and routines that leave them both work.
std::intptr_t call_with_15_slots(std::uintptr_t routine, const std::array<std::uintptr_t, 15>& slots);

}  // namespace qvx
