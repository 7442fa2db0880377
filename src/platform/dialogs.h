// The modal dialogs of the program: message boxes, the masked input box, the folder browser.
// Texts are GBK; Windows sees UTF-16.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "core/text.h"

namespace qvx {

// MessageBoxW with GBK texts; returns the button pressed (IDOK, IDYES, ...).
int message_box(HWND owner, std::string_view text, std::string_view caption, UINT flags);

// A modal box asking for one line of text. With masked, the characters typed show as dots.
// Returns the text, or nothing when the box was cancelled or closed.
std::optional<Text> input_box(HWND owner, std::string_view prompt, std::string_view caption,
                              bool masked);

// The shell's folder browser (new dialog style) with the title above the tree, opening at
// initial_folder when it names one. Returns the chosen folder's file-system path with blanks
// trimmed at both ends, or the empty text when the dialog was cancelled or the item has no
// file-system path.
Text choose_folder(HWND owner, std::string_view title, std::string_view initial_folder);

}  // namespace qvx
