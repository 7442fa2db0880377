#include "core/shortcut_rules.h"

namespace qvx {

ShortcutOptions shortcut_options(std::string_view template_choice, const ShortcutOptions& tree) {
  if (template_choice.empty()) return tree;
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

}  // namespace qvx
