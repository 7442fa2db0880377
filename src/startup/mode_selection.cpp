#include "startup/mode_selection.h"

#include <windows.h>

#include "core/command_line.h"
#include "core/ini.h"
#include "core/package_blocks.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/run_log.h"
#include "platform/text_convert.h"
#include "install/progress.h"
#include "startup/config.h"
#include "startup/configuration.h"
#include "startup/single_instance.h"
#include "startup/unpack_window.h"

namespace qvx {
namespace {

namespace names = config_names;

struct Switch {
  std::string_view key;
  const char* fallback;
};
constexpr Switch kDirect{names::kSwitchDirect, "-jp"};
constexpr Switch kBackground{names::kSwitchBackground, "-hp"};
constexpr Switch kHideFinish{names::kSwitchHideFinish, "-hideend"};
constexpr Switch kLog{names::kSwitchLog, "-log="};

Text switch_text(const ini::Table& data_ini, const Switch& sw) {
  Text t = data_ini.get(names::kSwitchSection, sw.key);
  return t.empty() ? Text(sw.fallback) : t;
}

// The text after the first "-" of the packaging mode; empty when it has none.
Text packaging_mode(const SetupState& s) {
  const Text v = read_data_ini_value(s, names::kPackagingMode);
  const std::size_t dash = v.find('-');
  return dash == Text::npos ? Text() : v.substr(dash + 1);
}

// Applies the install-mode switches found in the argument text, with the texts data.ini gives
// them (the defaults when it has none), and opens the run log when one is asked for.
void apply_switches(SetupState& s, const ini::Table& data_ini) {
  Text args;
  for (const Text& a : s.command_args) args += a + " ";
  if (contains(args, switch_text(data_ini, kDirect))) s.install_mode = kModeDirect;
  if (contains(args, switch_text(data_ini, kBackground))) s.install_mode = kModeBackground;
  if (contains(args, switch_text(data_ini, kHideFinish))) s.show_finish_page = -1;

  // The log switch carries its value: the rest of the first argument that starts with it.
  const Text log_switch = switch_text(data_ini, kLog);
  for (const Text& a : s.command_args) {
    if (a.size() > log_switch.size() && a.compare(0, log_switch.size(), log_switch) == 0) {
      if (open_run_log(a.substr(log_switch.size()))) log_line("安装程序: " + exe_path() + " " + args);
      break;
    }
  }
}

}  // namespace

StartMode mode_selection(SetupState& s) {
  s.command_args = split_arguments(arguments_of_command_line(narrow(GetCommandLineW())));
  const Text own = exe_dir() + "\\" + exe_name();

  Text tag;
  if (!s.command_args.empty() && s.command_args[0] == "test") {
    tag = blocks::kSetupTag;
    s.config_dir = exe_dir() + "\\";
  } else {
    tag = read_block_forward(own, blocks::kModeTagStart, blocks::kModeTagEnd);
  }
  if (tag != blocks::kSetupTag) {
    s.start_mode = tag == blocks::kUninstallerTag ? StartMode::uninstaller : StartMode::none;
    // Without a role the file is no whole package; whoever ran it still gets the answer in the
    // form asked for (no box in background mode, the log).
    if (s.start_mode == StartMode::none) apply_switches(s, {});
    return s.start_mode;
  }

  const Bytes config_block = read_block_reverse(own, blocks::kConfigEnd, blocks::kConfigStart);
  s.payload_archive_path = own;
  const bool test_mode = !s.config_dir.empty();
  if (config_block.empty()) {
    // Only a bare stub in test mode reads loose files; a package always carries its block.
    s.package_damaged = !test_mode;
    if (test_mode) (void)copy_loose_configuration(s);
  } else {
    s.package_damaged = !unpack_configuration(s, config_block) || !file_exists(s.config_dir + Text(names::kDataIni));
  }
  // The switches are known before the payload is copied, so a background run shows no window.
  static const ini::Table kNoConfiguration;
  apply_switches(s, s.config_dir.empty() ? kNoConfiguration : data_ini(s));
  if (s.package_damaged) {
    s.start_mode = StartMode::setup;
    return s.start_mode;
  }

  // Decided on the configuration as unpacked, as the package was built.
  const bool copy_payload = !config_block.empty() && !packaging_mode(s).empty();
  const bool show_unpack_window = is_true(read_data_ini_value(s, names::kShowUnpackWindow));
  Text volumes;
  if (!config_block.empty() && !read_data_ini_value(s, names::kVolumeSize).empty()) {
    volumes = exe_dir() + "\\" + read_data_ini_value(s, names::kProductName) + ".001";
  }

  substitute_configuration_variables(s);
  // Before the payload is copied: a second setup of the product only says so, and must not
  // first fill the temporary folder with a copy as large as the payload.
  if (!test_mode && !claim_setup_instance(read_data_ini_value(s, "Zorv软件名称"))) {
    s.setup_already_running = true;
    s.start_mode = StartMode::setup;
    return s.start_mode;
  }

  if (!volumes.empty()) {
    // The archiver reads the volumes beside the package: a copy of the (empty) payload block
    // would never be read.
    s.payload_archive_path = volumes;
  } else if (copy_payload) {
    // A background run shows no window, whether the switch or data.ini chose it.
    const bool background = s.background() || (s.install_mode.empty() &&
                                                read_data_ini_value(s, "安装模式") == kModeBackground);
    if (show_unpack_window && !background) open_unpack_window();
    pump_messages();
    s.payload_archive_path = copy_payload_block(own, [](int percent) {
      pump_messages();
      report_unpack_progress(percent);
    });
    close_unpack_window();
  }

  s.start_mode = StartMode::setup;
  return s.start_mode;
}

}  // namespace qvx
