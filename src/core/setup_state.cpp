/*
 * Points the page cells at this object's own arrays, which copying would break.
 */
#include "core/setup_state.h"

namespace qvx {

SetupState::SetupState() {
  for (std::size_t i = 0; i < kPageCount; ++i) {
    page_table_cells[i] = &page_table[i];
    template_pages_record.pages[i] = &template_pages[i];
  }
  page_shown.reset(4, 0);
}

}  // namespace qvx
