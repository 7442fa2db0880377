// The setup wizard: one window with six pages (welcome, licence, components, folder,
// installing, finished), filled from the configuration when it is created, walked with Back and
// Next, and the place where the installation starts and ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/setup_state.h"
#include "platform/form.h"

namespace qvx {

// What the wizard calls outside itself. The program connects the real parts (mode selection,
// package DLLs, the installation sequence); an empty entry is skipped, so a test connects only
// what it exercises.
struct WizardServices {
  std::function<StartMode(SetupState&)> mode_selection;
  std::function<void(SetupState&)> startup_dll_calls;
  std::function<std::vector<std::int32_t>(SetupState&, std::string_view notice)> notify_dlls;
  std::function<std::intptr_t(std::uintptr_t routine, const std::array<std::uintptr_t, 15>& slots)>
      call_with_15_slots;
  std::function<void(SetupState&)> install;
  std::function<void(SetupState&, bool with_payload_copy)> cleanup_temporary_files;
  // A generated uninstaller's start: its first start, its window or its quiet run. False when
  // the command line is none of its own, and the bare wizard stays.
  std::function<bool(SetupState&)> open_uninstall_window;
  // Claims the product's setup for this process; false when another setup of it is running.
  // The program's mode selection claims before it copies the payload out (setup_already_running)
  // and leaves this empty.
  std::function<bool(const Text& product_name)> claim_single_instance;
};

// Why the last installation check refused to start.
enum class CheckFailure { none, empty_path, path_not_gbk, wrong_password, password_cancelled };

// Exit codes of the process.
inline constexpr int kExitInstalled = 0;
inline constexpr int kExitCancelled = 1;
inline constexpr int kExitFailed = 2;
// Another setup of the same product is running (the system's ERROR_INSTALL_ALREADY_RUNNING).
inline constexpr int kExitAlreadyRunning = 1618;

class Wizard {
 public:
  Wizard(SetupState& state, WizardServices services);
  ~Wizard();
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  // Makes the window and runs its creation steps: mode selection, settings, texts, pages,
  // pictures, install mode, first page, visibility, removal of the configuration directory.
  // False when the window could not be made. After an uninstaller took over, the wizard window
  // no longer exists (window() is null).
  bool create();

  Form& form() { return form_; }
  HWND window() const { return form_.window(); }
  SetupState& state() { return state_; }

  // The tab position of a page (page_table).
  int position(Page page) const { return state_.page_table[page].tab_position; }
  int current_position();

  // Navigation
  void navigate(int direction);  // 1 = Next, -1 = Back
  void switch_page(int target);
  // The path and password check, then the installation. True when the installation ran.
  bool start_installation(const std::optional<Text>& preset_password);
  CheckFailure last_check_failure() const { return last_check_failure_; }
  void carry_out_finished_page();

  // Component tree
  // The check of base component k (1 = desktop, 2 = start-menu group, 3 = quick launch).
  int base_component_check(int k);
  // The three base component checks, as the shortcuts want them.
  std::array<int, 3> component_choices();

  // Folder page: the browse button's work once the folder browser returned `chosen`.
  void take_browsed_folder(const Text& chosen);

  // Cancel and close: the exit question.
  void exit_question();

  // The label channel ("备用_主标题"): a command code and a parameter, an integer answer.
  std::intptr_t label_command(std::intptr_t code, std::intptr_t parameter);
  // The callback window's query function: a code and a parameter, an integer answer.
  std::intptr_t query(std::intptr_t code, std::intptr_t parameter);

  // Installing page: the installing picture (or the status list), then the installing page.
  void show_installing_picture();
  // The end of the installation: Next reads "完成(&F)", Back is hidden.
  void show_end_of_installation();
  // After a failed extraction: a message box naming the failure (visible modes), and the
  // finished page says that the installation is incomplete and offers no options.
  void show_installation_failure(std::string_view reason);
  void show_uninstaller_failure(std::string_view reason);
  void show_failure(std::string_view start, std::string_view reason);
  // The package cannot be installed (no role, no configuration): says so unless the run is in
  // the background, and ends the process with kExitFailed.
  void end_damaged_package();
  // Another setup of the product runs: says so unless in the background, ends with
  // kExitAlreadyRunning.
  void end_already_running();

 private:
  std::vector<std::int32_t> notify(std::string_view notice);
  void fill_component_tree();
  void set_initial_checks();
  void on_check_changed(int item, int state);
  void on_selection_changed();
  void connect_handlers();
  void apply_install_mode();
  void on_page_changed(int position);
  void on_timer();
  void browse();
  void make_callback_window();
  HWND build_template_page(std::string_view title, std::string_view subtitle);
  TemplatePagesRecord* fill_template_pages();
  bool install_for_host(const Text& password);

  SetupState& state_;
  WizardServices services_;
  Form form_;
  CheckFailure last_check_failure_ = CheckFailure::none;
  // The installation sequence has run (the finished page is reached): leaving the wizard then
  // reports its outcome, not a cancel.
  bool installation_done_ = false;
  // The payload did not arrive whole: the finished page then ends the run with kExitFailed.
  bool installation_failed_ = false;
};

// The wizard of this process while it exists (the progress lines and the installation reach
// the window through it); null otherwise.
Wizard* running_wizard();

// The text the folder page takes from a browsed folder: normalised, and with the product's
// folder name appended when the configuration asks for it.
Text browsed_install_dir(std::string_view chosen, bool auto_add_path, std::string_view append_name);

}  // namespace qvx
