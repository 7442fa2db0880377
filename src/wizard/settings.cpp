/*
 * Loads the setup's configuration into the shared SetupState and puts part of it on the form
 * straight away. read_wizard_settings drives the helpers one after another, and later ones use
 * what earlier ones stored: the product name completes a registry key, the image bytes feed the
 * picture boxes, and the finish option list becomes check boxes. The form must already exist,
 * since its controls supply a text pattern and the model for those boxes.
 */
#include "wizard/settings.h"

#include <memory>

#include "core/compressed_data.h"
#include "core/config_limits.h"
#include "core/ini.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/registry.h"
#include "resources/wizard_layout.h"
#include "startup/config.h"
#include "core/config_names.h"

namespace qvx {
namespace names = config_names;
namespace {

Text section_value(const SetupState& s, std::string_view section, std::string_view key) {
  return read_config_ini(s, names::kDataIni, section, key);
}

int section_count(const SetupState& s, std::string_view section) {
  return capped_count(section_value(s, section, names::kCount));
}

// Entry numbers start at 1 and stand at the end of the key, so entry 2 of a list reads the key
// followed by 2.
Text numbered(std::string_view key, int i) { return Text(key) + dec(i); }

// Option records handed to hosts stay allocated until the process ends: a host may hold their
// addresses.
HostFinishOption* kept_option(const Text& caption, const Text& command, std::int32_t shown) {
  // Growing these vectors moves the owning pointers, not the blocks they own, so an address given
  // out earlier stays valid. Nothing is ever erased from them.
  static std::vector<std::unique_ptr<char[]>> texts;
  static std::vector<std::unique_ptr<HostFinishOption>> records;
  auto keep = [](const Text& t) {
    // One byte more than the text, for the terminator: a three-byte text takes four.
    auto block = std::make_unique<char[]>(t.size() + 1);
    std::copy(t.begin(), t.end(), block.get());
    block[t.size()] = '\0';
    texts.push_back(std::move(block));
    return texts.back().get();
  };
  auto record = std::make_unique<HostFinishOption>();
  record->caption = keep(caption);
  record->command = keep(command);
  record->shown = shown;
  records.push_back(std::move(record));
  return records.back().get();
}

// The folder page's label is the pattern: its company mark is replaced and the finished line is
// copied over the labels of the other pages. build_template_page takes its line from the same
// label.
void read_copyright(SetupState& s, Form& form) {
  s.company_name = read_data_ini_value(s, names::kCompanyName);
  const Control folder_copyright = form[wizard::kCopyrightFolder];
  folder_copyright.set_text(replace_all(folder_copyright.text(), wizard::kCompanyMark, s.company_name));
  const Text line = folder_copyright.text();
  form[wizard::kCopyrightComponents].set_text(line);
  form[wizard::kCopyrightLicence].set_text(line);
  form[wizard::kCopyrightInstalling].set_text(line);
  form[wizard::kSpareCopyright].set_text(s.company_name);
}

// A product already registered under this name is offered its old folder, found by stripping the
// uninstaller suffix from its uninstall string. If that leaves nothing, the configured location is
// used. product_name must be read first, because it completes the registry key.
void read_install_dir(SetupState& s, Form& form) {
  Text dir = registry_get_text(HKEY_LOCAL_MACHINE, Text(names::kUninstallKeyPrefix) + s.product_name,
                                names::kUninstallString);
  dir = remove_all(dir, names::kUninstallerSuffix);
  if (dir.empty()) dir = read_data_ini_value(s, names::kInstallLocation);
  s.install_dir = dir;
  form[wizard::kPathEdit].set_text(dir);
}

void read_images(SetupState& s) {
  s.welcome_image = read_config_file(s, names::kWelcomeImage);
  s.header_image = read_config_file(s, names::kHeaderImage);
  s.large_image = read_config_file(s, names::kLargeImage);
  s.installing_image = read_config_file(s, names::kInstallingImage);
  s.uninstaller_icon = read_config_file(s, names::kUninstallerIcon);
}

void read_switches(SetupState& s) {
  s.make_uninstaller = leading_int(read_data_ini_value(s, names::kMakeUninstaller));
  s.archive_password = read_data_ini_value(s, names::kArchivePassword);
  s.auto_add_path = is_true(read_data_ini_value(s, names::kAutoAddPath)) ? 1 : 0;
  // The command line's switches win over the configuration.
  if (s.install_mode.empty()) s.install_mode = read_data_ini_value(s, names::kInstallMode);
  // Zero means undecided. A configured no is stored as -1 so that it differs from undecided, and a
  // nonzero value set earlier is kept.
  if (s.show_finish_page == 0) {
    s.show_finish_page = is_true(read_data_ini_value(s, names::kShowFinishPage)) ? 1 : -1;
  }
  s.base_component_checks = split(read_data_ini_value(s, names::kBaseComponentChecks), names::kCheckSeparator);
}

void read_shortcuts(SetupState& s) {
  const int n = section_count(s, names::kShortcutSection);
  for (int i = 1; i <= n; ++i) {
    auto value = [&](std::string_view key) { return section_value(s, names::kShortcutSection, numbered(key, i)); };
    ShortcutRecord r;
    r.name = value(names::kShortcutName);
    r.target = value(names::kShortcutTarget);
    r.command_line = value(names::kShortcutCommandLine);
    r.location = value(names::kShortcutLocation);
    r.remove_at_uninstall = is_true(value(names::kShortcutRemove));
    r.icon = value(names::kShortcutIcon);
    r.description = value(names::kShortcutDescription);
    s.shortcut_list.push_back(std::move(r));
  }
}

void read_finish_options(SetupState& s) {
  const bool main_shown = is_true(section_value(s, names::kOptionMainProgram, names::kOptionShown));
  const bool program_shown = is_true(section_value(s, names::kOptionProgram, names::kOptionShown));
  const bool web_shown = is_true(section_value(s, names::kOptionWeb, names::kOptionShown));
  const Text program_file = section_value(s, names::kOptionProgram, names::kOptionFile);
  const Text program_caption = section_value(s, names::kOptionProgram, names::kOptionCaption);
  const Text web_address = section_value(s, names::kOptionWeb, names::kOptionWebAddress);
  const Text web_caption = section_value(s, names::kOptionWeb, names::kOptionCaption);
  // The placeholder stays in the command until carry_out_finished_page replaces it, because the
  // user can still change the folder before then.
  const Text in_install_dir = Text(wizard::kInstallDirPlaceholder) + "\\";
  // The main program's option is recorded only when it is to be shown. The other two are recorded
  // whenever they have a file or an address, with shown as 0 or 1, so a switched-off one still
  // gets a box, a hidden one.
  if (!s.main_program.empty() && main_shown) {
    s.finish_option_list.push_back(kept_option(
        Text(wizard::kRunOptionStart) + s.product_name + " " + s.product_version, in_install_dir + s.main_program, 1));
  }
  if (!program_file.empty()) {
    s.finish_option_list.push_back(kept_option(program_caption, in_install_dir + program_file, program_shown ? 1 : 0));
  }
  if (!web_address.empty()) {
    s.finish_option_list.push_back(kept_option(web_caption, web_address, web_shown ? 1 : 0));
  }
}

void read_run_lists(SetupState& s, std::string_view section, std::vector<Text>& external, std::vector<Text>& files,
                    std::vector<std::int32_t>& hidden, std::vector<std::int32_t>& wait) {
  // Each pass adds one element to all four lists, which keeps them parallel: entry i sits at index
  // i - 1 in every list, provided they were empty at the start.
  const int n = section_count(s, section);
  for (int i = 1; i <= n; ++i) {
    external.push_back(section_value(s, section, numbered(names::kRunExternal, i)));
    files.push_back(section_value(s, section, numbered(names::kRunFile, i)));
    hidden.push_back(is_true(section_value(s, section, numbered(names::kRunHidden, i))) ? 1 : 0);
    wait.push_back(is_true(section_value(s, section, numbered(names::kRunWait, i))) ? 1 : 0);
  }
}

void read_registry_data(SetupState& s) {
  s.registry_data = read_config_file(s, names::kRegistryFile);
  if (!s.registry_data.empty()) s.registry_data = decompress_data(s.registry_data);
}

// A PNG is drawn through picture objects, which keep its alpha channel; every box also gets the
// image as its ordinary picture, which is what shows when no object is attached.
void show_pictures(SetupState& s, Form& form) {
  auto attach = [&](std::size_t object, std::string_view box, const std::shared_ptr<Image>& image) {
    // Callers number the objects from 1 and the array starts at 0, so object 3 is element 2. The
    // calls below use 1 to 6; element 6 serves the template pages and the installing picture.
    PictureObject& o = *s.picture_objects[object - 1];
    o.attach(form[box].hwnd());
    o.set_image(image);
  };
  if (is_png_file(s.config_dir + Text(names::kHeaderImage))) {
    const auto header = Image::decode(s.header_image);
    attach(3, wizard::kComponentsPicture, header);
    attach(4, wizard::kFolderPicture, header);
    attach(5, wizard::kInstallingPicture, header);
    attach(6, wizard::kLicencePicture, header);
  }
  if (is_png_file(s.config_dir + Text(names::kWelcomeImage))) {
    const auto welcome = Image::decode(s.welcome_image);
    attach(1, wizard::kWelcomePicture, welcome);
    attach(2, wizard::kFinishedPicture, welcome);
  }
  for (auto& object : s.picture_objects) {
    if (object) object->set_draw_mode(DrawMode::stretch);
  }
  form[wizard::kWelcomePicture].set_picture(s.welcome_image);
  form[wizard::kFinishedPicture].set_picture(s.welcome_image);
  for (std::string_view box : {wizard::kLicencePicture, wizard::kComponentsPicture, wizard::kFolderPicture,
                               wizard::kInstallingPicture, wizard::kSparePicture}) {
    form[box].set_picture(s.header_image);
  }
}

void make_option_boxes(SetupState& s, Form& form) {
  const int model = form.find(wizard::kOptionModel);
  for (std::size_t j = 0; j < s.finish_option_list.size(); ++j) {
    const HostFinishOption& option = *s.finish_option_list[j];
    Control box = form.copy(model);
    // Rows are 26 apart, at 132, 158 and 184 for the first three. A hidden option keeps its row,
    // which leaves a gap.
    box.set_place(Place{32, 132 + 26 * static_cast<int>(j), 288, 24});
    box.set_checked(false);
    box.set_text(option.caption ? option.caption : "");
    box.set_visible(option.shown != 0);
    // carry_out_finished_page asks the window in the first value for its check state and matches
    // box j with option j, so this list and finish_options must keep the same order.
    s.finish_option_boxes.emplace_back(reinterpret_cast<WindowHandle>(box.hwnd()),
                                       static_cast<WindowHandle>(box.id()));
  }
  for (std::size_t j = 0; j < s.finish_option_list.size(); ++j) {
    const HostFinishOption& option = *s.finish_option_list[j];
    s.finish_options.push_back(FinishOption{option.caption ? option.caption : "",
                                            option.command ? option.command : "", option.shown});
  }
}

}  // namespace

bool is_png_file(std::string_view path) {
  Win32File file(path, 1, 3);
  if (!file.is_open()) return false;
  char head[4] = {};
  // A file shorter than four bytes fails the count test and is no PNG, so show_pictures then sets
  // just the ordinary pictures.
  return file.read(head, 4) == 4 && is_png(std::string_view(head, 4));
}

void read_wizard_settings(SetupState& s, Form& form) {
  s.product_name = read_data_ini_value(s, names::kProductName);
  read_copyright(s, form);
  s.browse_append_name = read_data_ini_value(s, names::kBrowseAppendName);
  read_install_dir(s, form);
  s.product_version = read_data_ini_value(s, names::kProductVersion);
  // start_installation compares this with the MD5 of the password it is given. When this is empty
  // nobody is asked, and archive_password is used.
  s.password_digest = read_data_ini_value(s, names::kInstallPassword);
  s.main_program = read_data_ini_value(s, names::kMainProgram);
  read_images(s);
  read_switches(s);
  read_shortcuts(s);
  read_finish_options(s);
  read_run_lists(s, names::kRunSection, s.run_external_flags, s.run_files, s.run_hidden_flags, s.run_wait_flags);
  read_run_lists(s, names::kUninstallRunSection, s.uninstall_run_external_flags, s.uninstall_run_files,
                 s.uninstall_run_hidden_flags, s.uninstall_run_wait_flags);
  read_registry_data(s);
  show_pictures(s, form);
  // apply_gui_texts runs after this, so a GUItext.ini record for the subtitle replaces it.
  form[wizard::kInstallingSubtitle].set_text(Text(wizard::kInstallingSubtitleStart) + s.product_name +
                                             Text(wizard::kInstallingSubtitleEnd));
  make_option_boxes(s, form);
}

}  // namespace qvx
