/*
 * Works out shortcut option flags, the path of a link and a packed hot key. The path function
 * takes the flags and returns empty text when a link in one of three known folders is not wanted;
 * other folders are not filtered.
 */
#include "core/shortcut_rules.h"

namespace qvx {

ShortcutOptions shortcut_options(std::string_view template_choice, const ShortcutOptions& tree) {
  if (template_choice.empty()) return tree;
  // Options the text does not reach stay zero, which counts as switched off; surplus parts are
  // ignored.
  ShortcutOptions out{};
  const std::vector<Text> parts = split(template_choice, "$，");
  for (std::size_t i = 0; i < parts.size() && i < out.size(); ++i) {
    out[i] = leading_int(parts[i]);
  }
  return out;
}

Text shortcut_link_path(std::string_view location, std::string_view name,
                        const ShortcutFolders& folders, const ShortcutOptions& options) {
  const Text folder = normalise_path(location);
  if ((folder == folders.desktop && options[0] != 1) ||
      (folder == folders.program_group && options[1] != 1) ||
      (folder == folders.quick_launch && options[2] != 1)) {
    return {};
  }
  return folder + "\\" + Text(name);
}

std::uint16_t parse_hotkey(std::string_view text) {
  std::uint16_t modifiers = 0;
  std::uint16_t key = 0;
  for (const Text& part : split(text, "+")) {
    if (iequals_ascii(part, "SHIFT")) {
      modifiers |= 1;
    } else if (iequals_ascii(part, "CTRL")) {
      modifiers |= 2;
    } else if (iequals_ascii(part, "ALT")) {
      modifiers |= 4;
    } else if (iequals_ascii(part, "EXT")) {
      modifiers |= 8;
    } else if (key != 0) {
      return 0;  // two keys
    } else if (part.size() == 1 && part[0] >= '0' && part[0] <= '9') {
      key = static_cast<std::uint16_t>(part[0]);
    } else if (part.size() == 1 && ((part[0] | 0x20) >= 'a' && (part[0] | 0x20) <= 'z')) {
      // Clearing bit 0x20 turns a lower-case letter into its capital, whose code is the virtual
      // key.
      key = static_cast<std::uint16_t>(part[0] & ~0x20);
    } else if (part.size() >= 2 && (part[0] | 0x20) == 'f' && part.find_first_not_of("0123456789", 1) == Text::npos) {
      const int n = leading_int(std::string_view(part).substr(1));
      if (n < 1 || n > 24 || part.size() > 3) return 0;
      key = static_cast<std::uint16_t>(0x70 + n - 1);  // VK_F1 onwards
    } else {
      return 0;
    }
  }
  // Modifiers go in the high byte: CTRL+ALT+K is 6 << 8 | 0x4B = 0x064B. Modifiers without a key
  // give 0.
  return key == 0 ? 0 : static_cast<std::uint16_t>(modifiers << 8 | key);
}

}  // namespace qvx
