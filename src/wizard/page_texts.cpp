/*
 * Gives the wizard's controls their final wording and works out which pages Next and Back stop at.
 * The window's create step calls apply_gui_texts, then build_page_table, and apply_placeholders
 * last, because marks are replaced in whatever text a control holds by then, an override included.
 * The product name and version must already be in the state, and the licence text is the readme
 * that build_page_table stored.
 */
#include "wizard/page_texts.h"

#include <array>
#include <utility>

#include "core/keyed_records.h"
#include "resources/wizard_layout.h"
#include "startup/config.h"
#include "core/config_names.h"

namespace qvx {
namespace {

// The controls the GUItext.ini records set, in the records' lookup order. The window caption is
// the root control.
constexpr std::string_view kGuiTextControls[] = {
    wizard::kWindow,           wizard::kWelcomeTitle,      wizard::kWelcomeBody,       wizard::kLicenceTitle,
    wizard::kLicenceSubtitle,  wizard::kComponentsTitle,   wizard::kComponentsSubtitle, wizard::kComponentsHint,
    wizard::kComponentsLabel,  wizard::kFolderTitle,       wizard::kFolderSubtitle,    wizard::kInstallingTitle,
    wizard::kInstallingSubtitle, wizard::kFinishedTitle,   wizard::kFinishedBody,
};
// Controls and records are paired by index. This catches a differing count, not a changed order,
// so edit both lists together.
static_assert(std::size(kGuiTextControls) == std::size(config_names::kGuiTextRecords));

void replace_in(Form& form, std::string_view control, std::string_view mark, std::string_view by) {
  const Control c = form[control];
  c.set_text(replace_all(c.text(), mark, by));
}

}  // namespace

void apply_gui_texts(const SetupState& s, Form& form) {
  const Bytes records = read_config_file(s, config_names::kGuiTextFile);
  if (records.empty()) return;
  for (std::size_t i = 0; i < std::size(kGuiTextControls); ++i) {
    if (std::optional<Bytes> value = find_record(records, config_names::kGuiTextRecords[i])) {
      form[kGuiTextControls[i]].set_text(*value);
    }
  }
}

void build_page_table(SetupState& s, Form& form) {
  const Bytes data_ini = read_config_file(s, config_names::kDataIni);
  s.readme_text = find_record(data_ini, config_names::kReadmeRecord).value_or(Text());
  auto visible = [&](std::string_view key) {
    return is_true(read_config_ini(s, config_names::kDataIni, config_names::kVisibleSection, key)) ? 1 : 0;
  };
  // In tab order: welcome, licence, components, folder, installing, finished. With no readme,
  // components off and folder on this is 1, 0, 0, 1, 1, 1, so Next on the welcome page goes from 0
  // straight to 3.
  const std::array<std::int32_t, kPageCount> shown = {
      1, s.readme_text.empty() ? 0 : 1, visible(config_names::kComponentsVisible),
      visible(config_names::kFolderVisible), 1, 1};
  for (std::size_t page = 0; page < kPageCount; ++page) {
    s.page_table[page] = PageRecord{static_cast<std::int32_t>(page), shown[page]};
  }
  // navigate steps through page_shown while switch_page looks targets up in page_table, so both
  // are filled from the same array.
  s.page_shown.assign(std::vector<std::int32_t>(shown.begin(), shown.end()));
  form[wizard::kPages].set_text(wizard::kPagesWindowText);
}

void apply_placeholders(const SetupState& s, Form& form) {
  const Text& name = s.product_name;
  const Text& version = s.product_version;
  // Joined without a space: Abc and 1.2 give Abc1.2, where the titles below show Abc 1.2.
  const Text name_version = name + version;
  replace_in(form, wizard::kWindow, wizard::kProductVersionMark, name_version);
  replace_in(form, wizard::kWelcomeTitle, wizard::kProductSpaceVersionMark, name + " " + version);
  replace_in(form, wizard::kWelcomeBody, wizard::kProductVersionMark, name_version);
  replace_in(form, wizard::kLicenceSubtitle, wizard::kProductVersionMark, name);
  form[wizard::kLicenceText].set_text(s.readme_text);
  // Set whole instead of by mark, so an earlier text is replaced. The mouse handler of the
  // components page compares the title with this same constant before it resets the description.
  form[wizard::kComponentsTitle].set_text(wizard::kComponentsTitleText);
  form[wizard::kComponentsSubtitle].set_text(Text(wizard::kComponentsSubtitleStart) + name_version +
                                             Text(wizard::kComponentsSubtitleEnd));
  form[wizard::kFolderSubtitle].set_text(Text(wizard::kFolderSubtitleStart) + name_version +
                                         Text(wizard::kFolderSubtitleEnd));
  replace_in(form, wizard::kFolderHint, wizard::kProductVersionMark, name_version);
  form[wizard::kFinishedTitle].set_text(Text(wizard::kFinishedTitleStart) + name + " " + version +
                                        Text(wizard::kFinishedTitleEnd));
  replace_in(form, wizard::kFinishedBody, wizard::kProductMark, name + " " + version);
}

}  // namespace qvx
