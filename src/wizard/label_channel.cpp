// The spare title label's feedback event: package DLLs (template hosts) reach the wizard through
// it with a command code and a parameter and get an integer back. Texts and cells arrive as
// addresses in the host's process, which is ours.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "qvx_host.h"
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {
namespace {

// The structures a host reads must be the ones its header describes.
static_assert(sizeof(PageRecord) == sizeof(qvx_page_record));
static_assert(offsetof(PageRecord, shown) == offsetof(qvx_page_record, shown));
static_assert(sizeof(HostFinishOption) == sizeof(qvx_finish_option));
static_assert(offsetof(HostFinishOption, command) == offsetof(qvx_finish_option, command));
static_assert(offsetof(HostFinishOption, shown) == offsetof(qvx_finish_option, shown));
static_assert(sizeof(TemplatePage) == sizeof(qvx_template_page));
static_assert(offsetof(TemplatePage, children) == offsetof(qvx_template_page, children));
static_assert(sizeof(TemplatePagesRecord) == sizeof(qvx_template_pages));
static_assert(offsetof(TemplatePagesRecord, config_dir) == offsetof(qvx_template_pages, config_dir));
static_assert(sizeof(std::array<PageRecord*, kPageCount>) == sizeof(qvx_page_table));
static_assert(sizeof(HostList<std::int32_t>::Block) == sizeof(qvx_list_block));

inline constexpr std::string_view kFieldSeparator = "$，";

// The text at a host's address; a null address reads as the empty text.
Text host_text(std::intptr_t address) {
  return address ? Text(reinterpret_cast<const char*>(address)) : Text();
}

// Field i of a host text "a$，b$，c"; empty when there are fewer fields.
Text field(const std::vector<Text>& fields, std::size_t i) { return i < fields.size() ? fields[i] : Text(); }

std::uintptr_t decimal_address(const Text& text) {
  return static_cast<std::uintptr_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// Writes an address into a host's cell; a cell address of 0 is skipped.
void write_cell(std::uintptr_t cell, const void* value) {
  if (cell) std::memcpy(reinterpret_cast<void*>(cell), &value, sizeof value);
}

std::intptr_t address_of(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

}  // namespace

std::intptr_t Wizard::label_command(std::intptr_t code, std::intptr_t parameter) {
  const Control pages = form_[wizard::kPages];
  switch (code) {
    case QVX_LABEL_NEW_PAGE_BODY: {
      const std::vector<Text> fields = split(host_text(parameter), kFieldSeparator);
      return address_of(build_template_page(field(fields, 0), field(fields, 1)));
    }
    case QVX_LABEL_PAGE_TABLE:
      return address_of(state_.page_table_cells.data());
    case QVX_LABEL_PAGE_SHOWN:
      return address_of(state_.page_shown.cell_address());
    case QVX_LABEL_PAGE_COUNT:
      return pages.tab_count();
    case QVX_LABEL_INSERT_PAGE:
      return pages.tab_insert(static_cast<int>(parameter));
    case QVX_LABEL_TEMPLATE_PAGES:
      return address_of(fill_template_pages());
    case QVX_LABEL_PAGE_CHANGE_HOOK:
      state_.page_change_hook = static_cast<RoutineAddress>(parameter);
      return 0;
    case QVX_LABEL_CURRENT_PAGE:
      return pages.tab_current();
    case QVX_LABEL_SET_PAGE:
      // Straight to the page: no check, no installation; Page changed still runs.
      pages.set_tab_current(static_cast<int>(parameter));
      return 0;
    case QVX_LABEL_INSTALL: {
      const std::vector<Text> fields = split(host_text(parameter), kFieldSeparator);
      state_.progress_hooks.push_back(decimal_address(field(fields, 1)));
      state_.progress_hooks.push_back(decimal_address(field(fields, 2)));
      return install_for_host(field(fields, 0)) ? 0 : -1;
    }
    case QVX_LABEL_SET_INSTALL_DIR: {
      const Text dir = host_text(parameter);
      state_.install_dir = dir;
      form_[wizard::kPathEdit].set_text(dir);
      return 0;
    }
    case QVX_LABEL_GET_INSTALL_DIR:
      write_cell(static_cast<std::uintptr_t>(parameter), *state_.install_dir.cell_address());
      return 0;
    case QVX_LABEL_PAYLOAD_LISTS: {
      const std::vector<Text> fields = split(host_text(parameter), kFieldSeparator);
      write_cell(decimal_address(field(fields, 0)), state_.payload_exclude_list.cell_address());
      write_cell(decimal_address(field(fields, 1)), state_.payload_include_list.cell_address());
      return 0;
    }
    case QVX_LABEL_TEXT_VARIABLES:
      state_.template_addresses.push_back(reinterpret_cast<std::uintptr_t>(state_.template_shortcut_choice.cell_address()));
      state_.template_addresses.push_back(reinterpret_cast<std::uintptr_t>(state_.install_dir.cell_address()));
      state_.template_addresses.push_back(reinterpret_cast<std::uintptr_t>(state_.browse_append_name.cell_address()));
      return address_of(state_.template_addresses.cell_address());
    default:
      return 0;
  }
}

// The installation as the installing page runs it, with the host's password: the buttons wait
// while it runs, a failed check gives them back, and a finished installation shows the finished
// page (the page switch does the same).
bool Wizard::install_for_host(const Text& password) {
  const Control back = form_[wizard::kBackButton];
  const Control next = form_[wizard::kNextButton];
  const bool back_enabled = back.enabled();
  const bool next_enabled = next.enabled();
  back.set_enabled(false);
  next.set_enabled(false);
  if (!start_installation(password)) {
    back.set_enabled(back_enabled);
    next.set_enabled(next_enabled);
    return false;
  }
  next.set_enabled(true);
  form_[wizard::kPages].set_tab_current(position(kFinished));
  return true;
}

}  // namespace qvx
