// What the wizard shows when the payload could not be installed.
#include "platform/dialogs.h"
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {

void Wizard::show_installation_failure(std::string_view reason) {
  if (!state_.background() && IsWindowVisible(window())) {
    message_box(window(), Text(wizard::kFailureMessageStart) + Text(reason), form_.root().text(),
                MB_OK | MB_ICONERROR);
  }
  form_[wizard::kFinishedTitle].set_text(wizard::kFailureTitle);
  form_[wizard::kFinishedBody].set_text(wizard::kFailureFinishedBody);
  // Nothing to run: the program may not be there.
  for (const auto& box : state_.finish_option_boxes) {
    const Control option = form_.control(static_cast<int>(box.second));
    option.set_checked(false);
    option.set_visible(false);
  }
}

}  // namespace qvx
