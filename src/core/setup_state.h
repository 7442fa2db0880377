// The one record of process-wide settings. Every part of the program names these settings by
// the names below; the program owns one instance (see setup_state_instance in the startup code)
// and hands it by reference, tests make their own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/host_cells.h"
#include "core/text.h"

namespace qvx {

class PictureObject;  // the picture-control kit's object (platform layer)
// data.ini parsed, with the configuration folder it was read from (startup/config.cpp).
struct ParsedDataIni;

using WindowHandle = std::uintptr_t;
using RoutineAddress = std::uintptr_t;  // 0 = none

enum class StartMode : std::int32_t { none = 0, setup = 1, uninstaller = 2 };

inline constexpr std::string_view kModeNormal = "正常安装";
inline constexpr std::string_view kModeDirect = "直接安装";
inline constexpr std::string_view kModeBackground = "后台安装";

// Indices of the six wizard pages in page_table and template_pages.
enum Page : std::size_t { kWelcome = 0, kLicence, kComponents, kFolder, kInstalling, kFinished };
inline constexpr std::size_t kPageCount = 6;

struct PageRecord {
  std::int32_t tab_position = 0;
  std::int32_t shown = 0;
};

// A finished-page option as hosts see it: addresses of its texts and the shown flag.
struct HostFinishOption {
  const char* caption = nullptr;
  const char* command = nullptr;
  std::int32_t shown = 0;
};

struct FinishOption {
  Text caption;
  Text command;
  std::int32_t shown = 0;
};

struct ShortcutRecord {
  Text name;
  Text target;
  Text command_line;
  Text location;
  bool remove_at_uninstall = false;
  Text icon;
  Text description;
};

// Page data exchanged with a template host: the page frame and the handles below it.
struct TemplatePage {
  std::uintptr_t frame = 0;
  void* children = nullptr;  // a list block of window handles
};

// What the label channel hands a host for its template pages: the six page cells in page order,
// then the configuration folder's text.
struct TemplatePagesRecord {
  std::array<TemplatePage*, kPageCount> pages{};
  const char* config_dir = nullptr;
};

struct UninstallInfo {
  std::uintptr_t window = 0;
  const char* product_name = nullptr;
  const char* product_version = nullptr;
  const char* registry_text = nullptr;
  const char* install_dir = nullptr;
};

// What stopped the configuration from unpacking.
enum class StartFailure {
  damaged,               // the package bytes: block missing, not an archive, data or CRC errors
  no_space,              // the temporary folder's disk is full
  access_denied,         // the temporary folder cannot be written
  in_use,                // a file there is held by another program (a scanner)
  temp_unwritable,       // the temporary folder fails for another system reason
  archiver_unavailable,  // 7-zip32.dll could not be written or loaded
  key_mismatch,          // the bytes are intact, and the configuration does not open with this stub's key
};

struct SetupState {
  // Start-up and package access
  std::vector<Text> command_args;
  StartMode start_mode = StartMode::none;
  std::int32_t wizard_visible = 0;
  Text config_dir;
  // A setup package whose configuration block is missing or does not unpack (mode tag "qvx-1"
  // all the same): it cannot be installed and must not show an empty wizard.
  bool package_damaged = false;
  // Why the configuration did not unpack, when package_damaged is set: the box and the log name
  // the real cause, and "damaged" only when the package bytes are at fault.
  StartFailure start_failure = StartFailure::damaged;
  std::uint32_t start_failure_system_error = 0;  // the system's code behind a cause, 0 if none
  // Another setup of the product held the claim when mode selection asked (before the payload
  // was copied out): this run only says so.
  bool setup_already_running = false;
  Text config_archive_password;
  Text payload_archive_path;
  Text install_mode;
  std::int32_t show_finish_page = 0;
  Bytes uninstall_data;
  // data.ini of config_dir parsed once per change: every setting is looked up in it. Only
  // startup/config.cpp reads or sets it (data_ini, write_data_ini).
  mutable std::shared_ptr<const ParsedDataIni> data_ini_parsed;

  // Product, paths and passwords
  Text product_name;
  Text product_version;
  Text company_name;
  HostText install_dir;
  HostText browse_append_name;
  std::int32_t auto_add_path = 0;
  Text browse_initial_dir;
  Text main_program;
  Text password_digest;
  Text archive_password;
  Text install_password;

  // Images and wizard pages
  Bytes welcome_image;
  Bytes header_image;
  Bytes large_image;
  Bytes installing_image;
  Bytes uninstaller_icon;
  std::array<std::shared_ptr<PictureObject>, 20> picture_objects;
  std::array<PageRecord, kPageCount> page_table{};
  std::array<PageRecord*, kPageCount> page_table_cells{};  // the addresses handed to hosts
  HostList<std::int32_t> page_shown;
  Text readme_text;
  std::vector<Text> base_component_checks;
  HostList<HostFinishOption*> finish_option_list;
  std::vector<std::pair<WindowHandle, WindowHandle>> finish_option_boxes;
  std::vector<FinishOption> finish_options;

  // Installation
  std::int32_t make_uninstaller = 0;
  Bytes registry_data;
  std::vector<ShortcutRecord> shortcut_list;
  HostText template_shortcut_choice;
  HostText payload_include_list;
  HostText payload_exclude_list;
  RoutineAddress extraction_progress_routine = 0;
  std::vector<Text> reported_files;
  Text installed_files_log;
  std::vector<Text> run_external_flags;
  std::vector<Text> run_files;
  std::vector<std::int32_t> run_hidden_flags;
  std::vector<std::int32_t> run_wait_flags;
  std::vector<Text> uninstall_run_external_flags;
  std::vector<Text> uninstall_run_files;
  std::vector<std::int32_t> uninstall_run_hidden_flags;
  std::vector<std::int32_t> uninstall_run_wait_flags;
  std::vector<Text> loaded_dlls;
  std::vector<std::unique_ptr<char[]>> dll_text_args;
  std::vector<std::unique_ptr<char[]>> dll_bytes_args;
  std::vector<std::unique_ptr<std::int32_t>> dll_int_args;
  Text upx_target_path;
  std::int32_t upx_done = 0;

  // Template message channel
  RoutineAddress page_change_hook = 0;
  std::vector<RoutineAddress> progress_hooks;
  std::array<TemplatePage, kPageCount> template_pages{};
  TemplatePagesRecord template_pages_record{};
  std::array<HostList<std::uintptr_t>, kPageCount> template_page_children;  // blocks of the cells
  HostText template_config_dir;  // the copies of config_dir handed out
  HostList<std::uintptr_t> template_addresses;
  std::vector<WindowHandle> child_windows;

  // Uninstaller
  std::vector<Text> uninstall_args;
  UninstallInfo uninstall_info{};
  std::shared_ptr<PictureObject> uninstall_object;
  std::vector<Text> uninstall_skip_list;
  std::vector<Text> uninstall_file_list;
  std::vector<Text> uninstall_registry_list;
  std::vector<Text> uninstall_shortcut_files;
  std::int32_t search_recursive = 0;
  Text search_root;
  RoutineAddress search_callback = 0;
  std::vector<Text> search_results;

  // Initialise: every list empty, the page records zero, page_shown with four zero entries.
  // (The picture objects are made by the platform layer, which knows how.)
  SetupState();
  SetupState(const SetupState&) = delete;
  SetupState& operator=(const SetupState&) = delete;

  // Whether the install mode is background ("后台安装").
  bool background() const { return install_mode == kModeBackground; }
};

}  // namespace qvx
