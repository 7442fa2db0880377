#include "startup/mode_selection.h"

#include <windows.h>

#include "core/command_line.h"
#include "core/ini.h"
#include "core/package_blocks.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/text_convert.h"
#include "install/progress.h"
#include "startup/config.h"
#include "startup/configuration.h"
#include "startup/unpack_window.h"

namespace qvx {
namespace {

constexpr std::string_view kSwitchSection = "安装包命令行";

struct Switch {
  const char* key;
  const char* fallback;
};
constexpr Switch kDirect{"jp", "-jp"};
constexpr Switch kBackground{"hp", "-hp"};
constexpr Switch kHideFinish{"hideend", "-hideend"};

Text switch_text(const Bytes& data_ini, const Switch& sw) {
  Text t = ini::get_value(data_ini, kSwitchSection, sw.key);
  return t.empty() ? Text(sw.fallback) : t;
}

// The text after the first "-" of the packaging mode; empty when it has none.
Text packaging_mode(const SetupState& s) {
  const Text v = read_data_ini_value(s, "安装包封装模式");
  const std::size_t dash = v.find('-');
  return dash == Text::npos ? Text() : v.substr(dash + 1);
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
    return s.start_mode;
  }

  const Bytes config_block = read_block_reverse(own, blocks::kConfigEnd, blocks::kConfigStart);
  s.payload_archive_path = own;
  if (!config_block.empty()) {
    (void)unpack_configuration(s, config_block);
    if (!packaging_mode(s).empty()) {
      if (is_true(read_data_ini_value(s, "安装包显示释放"))) open_unpack_window();
      pump_messages();
      s.payload_archive_path = copy_payload_block(own, [](int percent) {
        pump_messages();
        report_unpack_progress(percent);
      });
      close_unpack_window();
    }
    if (!read_data_ini_value(s, "分卷大小").empty()) {
      s.payload_archive_path = exe_dir() + "\\" + read_data_ini_value(s, "Zorv软件名称") + ".001";
    }
  }

  Text args;
  for (const Text& a : s.command_args) args += a + " ";
  const Bytes data_ini = read_config_file(s, "data.ini");
  if (contains(args, switch_text(data_ini, kDirect))) s.install_mode = kModeDirect;
  if (contains(args, switch_text(data_ini, kBackground))) s.install_mode = kModeBackground;
  if (contains(args, switch_text(data_ini, kHideFinish))) s.show_finish_page = -1;

  substitute_configuration_variables(s);
  s.start_mode = StartMode::setup;
  return s.start_mode;
}

}  // namespace qvx
