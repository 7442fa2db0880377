// The package DLL configuration: the pieces of QVXDLL.db and QVXDLL_s.ini, the encoded argument
// lists, the readable notice texts, and the 15 argument slots of a call.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/setup_state.h"
#include "core/text.h"

namespace qvx {

inline constexpr std::string_view kDllPieceMarker = "ZorvDLL分割标记";
inline constexpr std::string_view kDllEntrySeparator = "\r\nDLL标记$";
inline constexpr std::string_view kDllFieldSeparator = "$参数，";
// Ends the arguments field of an ini piece; in a db piece the DLL image follows it.
inline constexpr std::string_view kDllParamsEnd = "DLLparam_end";
inline constexpr std::string_view kDllVapoMsg = "vapo_msg";
inline constexpr std::size_t kDllSlots = 15;

// The argument types of an encoded list.
inline constexpr std::string_view kArgText = "文本型";
inline constexpr std::string_view kArgBytes = "字节集";
inline constexpr std::string_view kArgInteger = "整数型";

// One configured call: when (0 = setup wizard, 1 = uninstall window), which export, with which
// encoded arguments, in which DLL image.
struct DllPiece {
  std::int32_t moment = 0;
  Text export_name;
  Text arguments;
  Bytes image;
};

// Pairs piece i of the decompressed QVXDLL.db with piece i of QVXDLL_s.ini. A db piece without
// an ini piece has no moment, export or arguments of its own and is left out.
std::vector<DllPiece> dll_pieces(std::string_view db, std::string_view ini);

// The encoded argument list of a readable notice text: "……" becomes CR LF, "，" becomes
// "$参数，", CR LF becomes "\r\nDLL标记$" (in that order).
Text notice_argument_list(std::string_view notice_text);

// The 15 slots of a call with the encoded argument list; entry k fills slot k. Text and bytes
// values are copied into the state's lists first and the slot points at the copy, so the address
// stays valid for the rest of the run; an empty text or bytes value, an unknown type and a slot
// without an entry pass 0. Entries after the 15th have no slot and are ignored.
std::array<std::uintptr_t, kDllSlots> argument_slots(SetupState& s, std::string_view encoded);

// A zero-terminated copy of text kept in dll_text_args until the process ends, for handing to a
// package DLL, which may keep the address; null for the empty text.
const char* kept_text(SetupState& s, std::string_view text);

// The notices the program sends, as readable texts. Window state: 2 minimised, 3 maximised,
// 0 otherwise. Uninstall phase: 1 before anything is removed, 2 after the removal.
namespace notice {
Text page_changed(std::int32_t tab_position);                           // 1001
Text navigate(std::int32_t tab_position, std::int32_t direction);      // 1002
Text exit_answered(bool confirmed);                                     // 1003
Text window_state(std::int32_t state);                                  // 1004
Text install_finished();                                                // 1005
Text uninstall(std::int32_t phase);                                     // 2000
}  // namespace notice

}  // namespace qvx
