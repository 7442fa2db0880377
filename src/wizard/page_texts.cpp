#include "wizard/page_texts.h"

#include <array>
#include <utility>

#include "core/keyed_records.h"
#include "resources/wizard_layout.h"
#include "startup/config.h"
#include "wizard/config_names.h"

namespace qvx {
namespace {

// GUItext.ini records and the controls they set, in lookup order. The window caption is the
// root control.
constexpr auto kGuiTextRecords = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"窗口标题", wizard::kWindow},
    {"欢迎0", wizard::kWelcomeTitle},
    {"欢迎1", wizard::kWelcomeBody},
    {"协议0", wizard::kLicenceTitle},
    {"协议1", wizard::kLicenceSubtitle},
    {"组件0", wizard::kComponentsTitle},
    {"组件1", wizard::kComponentsSubtitle},
    {"组件2", wizard::kComponentsHint},
    {"组件3", wizard::kComponentsLabel},
    {"目录0", wizard::kFolderTitle},
    {"目录1", wizard::kFolderSubtitle},
    {"安装0", wizard::kInstallingTitle},
    {"安装1", wizard::kInstallingSubtitle},
    {"完成0", wizard::kFinishedTitle},
    {"完成1", wizard::kFinishedBody},
});

void replace_in(Form& form, std::string_view control, std::string_view mark, std::string_view by) {
  const Control c = form[control];
  c.set_text(replace_all(c.text(), mark, by));
}

}  // namespace

void apply_gui_texts(const SetupState& s, Form& form) {
  const Bytes records = read_config_file(s, config_names::kGuiTextFile);
  if (records.empty()) return;
  for (const auto& [record, control] : kGuiTextRecords) {
    if (std::optional<Bytes> value = find_record(records, record)) form[control].set_text(*value);
  }
}

void build_page_table(SetupState& s, Form& form) {
  const Bytes data_ini = read_config_file(s, config_names::kDataIni);
  s.readme_text = find_record(data_ini, config_names::kReadmeRecord).value_or(Text());
  auto visible = [&](std::string_view key) {
    return is_true(read_config_ini(s, config_names::kDataIni, config_names::kVisibleSection, key)) ? 1 : 0;
  };
  const std::array<std::int32_t, kPageCount> shown = {
      1, s.readme_text.empty() ? 0 : 1, visible(config_names::kComponentsVisible),
      visible(config_names::kFolderVisible), 1, 1};
  for (std::size_t page = 0; page < kPageCount; ++page) {
    s.page_table[page] = PageRecord{static_cast<std::int32_t>(page), shown[page]};
  }
  s.page_shown.assign(std::vector<std::int32_t>(shown.begin(), shown.end()));
  form[wizard::kPages].set_text(wizard::kPagesWindowText);
}

void apply_placeholders(const SetupState& s, Form& form) {
  const Text& name = s.product_name;
  const Text& version = s.product_version;
  const Text name_version = name + version;
  replace_in(form, wizard::kWindow, wizard::kProductVersionMark, name_version);
  replace_in(form, wizard::kWelcomeTitle, wizard::kProductSpaceVersionMark, name + " " + version);
  replace_in(form, wizard::kWelcomeBody, wizard::kProductVersionMark, name_version);
  replace_in(form, wizard::kLicenceSubtitle, wizard::kProductVersionMark, name);
  form[wizard::kLicenceText].set_text(s.readme_text);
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
