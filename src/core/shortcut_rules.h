// Which shortcut locations the user's choices allow, and where each shortcut file goes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text.h"

namespace qvx {

// The three shortcut options, in the order desktop, start-menu group, quick launch (1 = on).
using ShortcutOptions = std::array<int, 3>;

// A template host's choice ("$，" separated, each part's leading digits, cut or padded with 0 to
// three values) replaces the component tree's options when it is not empty.
ShortcutOptions shortcut_options(std::string_view template_choice, const ShortcutOptions& tree);

// The three folders the options govern, each already normalised.
struct ShortcutFolders {
  Text desktop;
  Text program_group;
  Text quick_launch;
};

// The link path for one location of a record: the normalised location, "\", the name; empty
// when the location is one of the three folders and its option is not exactly 1. Comparisons
// are exact (letter case counts).
Text shortcut_link_path(std::string_view location, std::string_view name,
                        const ShortcutFolders& folders, const ShortcutOptions& options);

// A hotkey text as shortcut properties take it ("Ctrl+Alt+F", "ALT+SHIFT+1", "F5"): the virtual
// key code in the low byte and the modifier flags in the high byte (1 Shift, 2 Ctrl, 4 Alt,
// 8 Ext). Keys are letters, digits and F1 to F24; an empty or unknown text gives 0 (no hotkey).
std::uint16_t parse_hotkey(std::string_view text);

}  // namespace qvx
