#include "wizard/wizard.h"

#include "core/config_names.h"
#include "core/dll_args.h"
#include "install/progress.h"
#include "install/install_view.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/process_end.h"
#include "resources/wizard_layout.h"
#include "wizard/page_texts.h"
#include "wizard/settings.h"

namespace qvx {
namespace {

Wizard* g_running = nullptr;

// The window property that carries the template marker: package DLLs that look for the layout
// family find it on the window; it is never shown.
constexpr wchar_t kTemplateMarkerProperty[] = L"qvx.template";

}  // namespace

Wizard* running_wizard() { return g_running; }

Wizard::Wizard(SetupState& state, WizardServices services) : state_(state), services_(std::move(services)) {
  if (!state_.picture_objects[0]) make_picture_objects(state_);
  g_running = this;
}

Wizard::~Wizard() {
  if (g_running == this) {
    g_running = nullptr;
    set_progress_line_sink(nullptr);
    set_progress_lines_sink(nullptr);
    set_install_view({});
  }
  // The picture objects outlive the window; they must let go of its boxes.
  for (auto& object : state_.picture_objects) {
    if (object) object->detach();
  }
}

std::vector<std::int32_t> Wizard::notify(std::string_view notice) {
  return services_.notify_dlls ? services_.notify_dlls(state_, notice) : std::vector<std::int32_t>{};
}

int Wizard::current_position() { return form_[wizard::kPages].tab_current(); }

void Wizard::connect_handlers() {
  Form& f = form_;
  f[wizard::kNextButton].on().click = [this] { navigate(1); };
  f[wizard::kBackButton].on().click = [this] { navigate(-1); };
  f[wizard::kCancelButton].on().click = [this] { exit_question(); };
  f.root().on().close_request = [this] { exit_question(); };
  f.root().on().position_changed = [this](int window_state) {
    notify(notice::window_state(window_state));
  };
  f[wizard::kTimer].on().timer = [this] { on_timer(); };
  f[wizard::kPages].on().page_changed = [this](int p) { on_page_changed(p); };
  f[wizard::kBrowseButton].on().click = [this] { browse(); };
  f[wizard::kSpareTitle].on().feedback = [this](std::intptr_t code, std::intptr_t parameter) {
    return label_command(code, parameter);
  };
  f[wizard::kComponentTree].on().check_changed = [this](int item, int check) { on_check_changed(item, check); };
  f[wizard::kComponentTree].on().selection_changed = [this] { on_selection_changed(); };
  f[wizard::kComponentsFrame].on_mouse_move([this] {
    const Control description = form_[wizard::kDescription];
    if (description.text() != wizard::kDescriptionPrompt &&
        form_[wizard::kComponentsTitle].text() == wizard::kComponentsTitleText) {
      description.set_text(wizard::kDescriptionPrompt);
    }
  });
  f[wizard::kWelcomeSeparator].on_mouse_move([this] {
    form_[wizard::kDescription].set_text(Text(wizard::kMandatoryHintStart) + state_.product_name +
                                         Text(wizard::kMandatoryHintEnd));
  });
}

bool Wizard::create() {
  if (!form_.create(wizard::layout())) return false;
  SetPropW(form_.window(), kTemplateMarkerProperty,
           const_cast<char*>(wizard::kTemplateMarker.data()));
  fill_component_tree();
  connect_handlers();

  if (services_.mode_selection) state_.start_mode = services_.mode_selection(state_);
  make_callback_window();
  state_.wizard_visible = 1;

  if (state_.start_mode == StartMode::uninstaller && services_.open_uninstall_window &&
      services_.open_uninstall_window(state_)) {
    form_.destroy();
    return true;
  }

  // A file without a role, or a setup package without its configuration, is no package to
  // install: an empty wizard would lead nowhere.
  if (state_.start_mode == StartMode::none || (state_.start_mode == StartMode::setup && state_.package_damaged)) {
    end_damaged_package();
    return true;
  }

  if (state_.start_mode == StartMode::setup) {
    Control window = form_.root();
    Place p = window.place();
    p.height = wizard::kSetupWindowHeight;
    window.set_place(p);
    read_wizard_settings(state_, form_);
    // A hidden run makes only the windows it uses (the installing page's), unless package
    // DLLs take part: they find the wizard's windows by walking the window tree.
    if ((!state_.background() || file_exists(state_.config_dir + Text(config_names::kDllImagesFile))) &&
        !form_.create_all()) {
      return false;
    }
    // Before any package DLL runs: a second setup of the same product only says so.
    const bool test_mode = !state_.command_args.empty() && state_.command_args[0] == "test";
    if (!test_mode && (state_.setup_already_running || (services_.claim_single_instance &&
                                                         !services_.claim_single_instance(state_.product_name)))) {
      end_already_running();
      return true;
    }
    apply_gui_texts(state_, form_);
    build_page_table(state_, form_);
    if (services_.startup_dll_calls) services_.startup_dll_calls(state_);
    form_[wizard::kPathEdit].set_text(state_.install_dir.str());
    apply_placeholders(state_, form_);
    set_initial_checks();
    set_progress_line_sink([this](std::string_view line) {
      form_[wizard::kStatusLabel].set_text(line);
      form_[wizard::kStatusList].list_add(line);
    });
    set_progress_lines_sink([this](const std::vector<std::string>& lines) {
      const int last = form_[wizard::kStatusList].list_append_all(lines);
      form_[wizard::kStatusList].list_select(last);
      form_[wizard::kStatusLabel].set_text(lines.back());
    });
    set_install_view(InstallView{
        [this] { return component_choices(); },
        [this](int percent) { form_[wizard::kProgressBar].set_progress(percent); },
        [this] { show_end_of_installation(); },
        [this](std::string_view reason) { show_installation_failure(reason); },
        [this](std::string_view reason) { show_uninstaller_failure(reason); },
    });
    apply_install_mode();
    form_[wizard::kBackButton].set_visible(false);
  }

  // The first page that takes part in navigation. Without any (no valid role) the window
  // shows its first page and nothing is started.
  for (std::size_t p = 0; p < state_.page_shown.size(); ++p) {
    if (state_.page_shown[p] != 0) {
      switch_page(static_cast<int>(p));
      if (static_cast<int>(p) != position(kWelcome)) form_[wizard::kWelcomeFrame].set_visible(false);
      break;
    }
  }
  form_[wizard::kPages].set_headerless(wizard::kHeaderlessPagesSize, wizard::kHeaderlessPagesSize);
  if (!state_.background()) form_.show(state_.wizard_visible != 0);
  form_.activate();
  // Enter presses Next from the start.
  if (IsWindowVisible(window())) SetFocus(form_[wizard::kNextButton].hwnd());
  if (services_.cleanup_temporary_files) services_.cleanup_temporary_files(state_, false);
  return true;
}

void Wizard::apply_install_mode() {
  if (state_.install_mode == kModeDirect) {
    form_[wizard::kTimer].set_timer(1);
  } else if (state_.background()) {
    form_.show(false);
    // A background run that cannot start (no folder, wrong or no password) has nobody to
    // tell: it ends with an exit code the caller can test instead of waiting hidden forever.
    if (!start_installation(std::nullopt)) {
      end_process(last_check_failure_ == CheckFailure::password_cancelled ? kExitCancelled : kExitFailed);
    }
  }
}

void Wizard::on_timer() {
  form_[wizard::kTimer].set_timer(0);
  switch_page(position(kInstalling));
}

void Wizard::show_installing_picture() {
  if (!state_.installing_image.empty()) {
    const Control picture = form_[wizard::kInstallingImage];
    if (is_png(state_.installing_image)) {
      PictureObject& object = *state_.picture_objects[6];
      object.attach(picture.hwnd());
      object.set_image_bytes(state_.installing_image);
      object.set_draw_mode(DrawMode::stretch);
    } else {
      picture.set_picture(state_.installing_image);
    }
    picture.set_visible(true);
    form_[wizard::kStatusList].set_visible(false);
  }
  form_[wizard::kPages].set_tab_current(position(kInstalling));
}

void Wizard::show_end_of_installation() {
  form_[wizard::kNextButton].set_text(wizard::kFinishCaption);
  form_[wizard::kBackButton].set_visible(false);
}

}  // namespace qvx
