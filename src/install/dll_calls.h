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

// The folder under the temporary directory whose subfolders hold the package DLLs of each run.
inline constexpr std::string_view kDllFolderName = "qvx_dll";

// The folder the DLL images are written to and loaded from: a fresh private folder of this run
// under the temporary directory's "qvx_dll", created on first use; empty when it cannot be made.
Text dll_folder();

// Loads the image from path (written there first and read back) once per path; later calls give
// the same module. Returns 0 when the file cannot be written as given or the DLL cannot be
// loaded within about two seconds. Each loaded DLL is
// recorded in loaded_dlls as the path, "，" and the module handle in decimal.
std::uintptr_t load_dll(SetupState& s, const Text& path, std::string_view image);

// Calls export_name with the encoded argument list in the module (0: load the image first, from
// the DLL folder under its MD5 name) and returns the 32-bit result; -1 when the module or the
// export is missing.
std::int32_t call_dll_function(SetupState& s, std::string_view image, std::string_view export_name,
                               std::string_view encoded_args, std::uintptr_t module);

// Calls a routine with 15 word-sized arguments, slot 1 first; the caller restores its own stack
// pointer, so routines that remove their arguments and routines that leave them both work.
std::intptr_t call_with_15_slots(std::uintptr_t routine, const std::array<std::uintptr_t, 15>& slots);

}  // namespace qvx
