// Which shortcut locations the user's choices allow, and where each shortcut file goes.
#pragma once

#include <array>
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

}  // namespace qvx
