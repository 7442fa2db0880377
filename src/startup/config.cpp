#include "startup/config.h"

#include "core/ini.h"
#include "platform/files.h"

namespace qvx {

Bytes read_config_file(const SetupState& s, std::string_view name) {
  return read_file(s.config_dir + Text(name));
}

Text read_config_ini(const SetupState& s, std::string_view file, std::string_view section,
                     std::string_view key) {
  return ini::get_value(read_config_file(s, file), section, key);
}

Text read_data_ini_value(const SetupState& s, std::string_view key) {
  return read_config_ini(s, config_names::kDataIni, kMainSection, key);
}

}  // namespace qvx
