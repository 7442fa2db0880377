// Shortcut files and the taskbar pin.
#pragma once

#include <array>
#include <vector>

#include "core/setup_state.h"
#include "startup/path_variables.h"  // quick_launch_folder

namespace qvx {

// Creates the configured shortcuts. tree_options are the component tree's base component checks
// (desktop, start-menu group, quick launch; 1 = on); template_shortcut_choice replaces them when
// a template host set it.
void create_shortcuts(SetupState& s, const std::array<int, 3>& tree_options);

// Saves a shortcut file; the link path gains ".lnk" unless it already contains it (any case).
[[nodiscard]] bool create_shortcut_file(Text& link, const Text& target, const Text& arguments,
                                        const Text& icon, int window_style,
                                        const Text& description, const Text& hotkey);

// Pins (pin = true) or unpins the file folder\file through the shell's own verb; silently does
// nothing where the shell has no such verb.
void taskbar_pin(const Text& folder, const Text& file, bool pin);

// Invokes every verb of the shell item folder\file whose name is exactly verb_name (accelerator
// "&" included) and returns how many it found. An empty verb_name invokes nothing.
int invoke_item_verb(const Text& folder, const Text& file, const Text& verb_name);

// The names of the shell item's verbs, in the shell's order.
std::vector<Text> item_verb_names(const Text& folder, const Text& file);

}  // namespace qvx
