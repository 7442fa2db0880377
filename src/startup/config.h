// Reading the unpacked configuration. Every file lives in config_dir (ending with a backslash);
// a missing file or key reads as empty.
#pragma once

#include <string_view>

#include "core/config_names.h"
#include "core/ini.h"

#include "core/setup_state.h"

namespace qvx {

inline constexpr std::string_view kMainSection = config_names::kMainSection;

// data.ini of config_dir, parsed on first use and kept with the folder it was read from: a new
// config_dir reads its own. The program changes the file only through write_data_ini, which
// keeps the table of the text written.
const ini::Table& data_ini(const SetupState& s);

// Replaces data.ini of config_dir with text. False when it cannot be written: the file and its
// table stay as they were.
[[nodiscard]] bool write_data_ini(const SetupState& s, std::string_view text);

// A value of the main section "Zorv软件安装配置" of data.ini.
Text read_data_ini_value(const SetupState& s, std::string_view key);

// A value of any section of an INI file in the configuration directory (data.ini through its
// parsed table).
Text read_config_ini(const SetupState& s, std::string_view file, std::string_view section,
                     std::string_view key);

// The whole file config_dir + name; empty when missing.
Bytes read_config_file(const SetupState& s, std::string_view name);

// A flag of the configuration: true only for the exact text "真".
inline bool is_true(std::string_view v) { return v == "真"; }

}  // namespace qvx
