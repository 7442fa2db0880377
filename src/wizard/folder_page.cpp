// The folder page's browse button.
#include "platform/dialogs.h"
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {

Text browsed_install_dir(std::string_view chosen, bool auto_add_path, std::string_view append_name) {
  Text dir = normalise_path(chosen);
  if (auto_add_path) dir += "\\" + Text(append_name);
  return dir;
}

void Wizard::take_browsed_folder(const Text& chosen) {
  if (chosen.empty()) return;
  const Control edit = form_[wizard::kPathEdit];
  edit.set_text(browsed_install_dir(chosen, state_.auto_add_path == 1, state_.browse_append_name.str()));
  state_.install_dir = edit.text();
}

void Wizard::browse() {
  state_.browse_initial_dir.clear();
  // Owned by the wizard, so the wizard cannot be used while the browser is open.
  take_browsed_folder(choose_folder(window(), wizard::kBrowseTitle, state_.browse_initial_dir));
}

}  // namespace qvx
