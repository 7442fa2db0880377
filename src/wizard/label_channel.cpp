// The spare title label's feedback event: package DLLs (and the test driver) reach the wizard
// through it with a command code and a parameter. These are the commands that carry integers
// only: the page count, the current page, and moving to a page.
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {

std::intptr_t Wizard::label_command(std::intptr_t code, std::intptr_t parameter) {
  const Control pages = form_[wizard::kPages];
  switch (code) {
    case 1003:
      return pages.tab_count();
    case 1007:
      return pages.tab_current();
    case 1008:
      // Straight to the page: no check, no installation; Page changed still runs.
      pages.set_tab_current(static_cast<int>(parameter));
      return 0;
    default:
      return 0;
  }
}

}  // namespace qvx
