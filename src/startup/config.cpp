#include "startup/config.h"

#include <memory>

#include "core/ini.h"
#include "platform/files.h"

namespace qvx {

Bytes read_config_file(const SetupState& s, std::string_view name) {
  return read_file(s.config_dir + Text(name));
}

const ini::Table& data_ini(const SetupState& s) {
  if (!s.data_ini_table || s.data_ini_table_dir != s.config_dir) {
    // Not make_shared: its type tag links the runtime's exception machinery into the stub.
    s.data_ini_table = std::shared_ptr<const ini::Table>(new ini::Table(read_config_file(s, "data.ini")));
    s.data_ini_table_dir = s.config_dir;
  }
  return *s.data_ini_table;
}

void forget_data_ini(const SetupState& s) { s.data_ini_table.reset(); }

Text read_config_ini(const SetupState& s, std::string_view file, std::string_view section,
                     std::string_view key) {
  if (file == "data.ini") return data_ini(s).get(section, key);
  return ini::get_value(read_config_file(s, file), section, key);
}

Text read_data_ini_value(const SetupState& s, std::string_view key) {
  return data_ini(s).get(kMainSection, key);
}

}  // namespace qvx
