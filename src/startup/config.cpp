/*
 * Serves configuration values from the files in config_dir. The table of data.ini is parsed once
 * per folder and held in the SetupState, while other INI files are read and searched anew on each
 * request.
 */
#include "startup/config.h"

#include <memory>

#include "core/ini.h"
#include "platform/files.h"

namespace qvx {

struct ParsedDataIni {
  Text dir;
  ini::Table table;
};

namespace {

void keep_parsed(const SetupState& s, std::string_view text) {
  // Not make_shared: its type tag links the runtime's exception machinery into the stub.
  s.data_ini_parsed = std::shared_ptr<const ParsedDataIni>(new ParsedDataIni{s.config_dir, ini::Table(text)});
}

}  // namespace

Bytes read_config_file(const SetupState& s, std::string_view name) {
  return read_file(s.config_dir + Text(name));
}

// Do not keep the reference across write_data_ini or a change of config_dir: the table behind it
// may be replaced then.
const ini::Table& data_ini(const SetupState& s) {
  if (!s.data_ini_parsed || s.data_ini_parsed->dir != s.config_dir) {
    keep_parsed(s, read_config_file(s, config_names::kDataIni));
  }
  return s.data_ini_parsed->table;
}

bool write_data_ini(const SetupState& s, std::string_view text) {
  if (!write_file(s.config_dir + Text(config_names::kDataIni), text)) return false;
  keep_parsed(s, text);
  return true;
}

Text read_config_ini(const SetupState& s, std::string_view file, std::string_view section,
                     std::string_view key) {
  // The match is exact, so another spelling such as "Data.ini" bypasses the kept table and reads
  // the file.
  if (file == "data.ini") return data_ini(s).get(section, key);
  return ini::get_value(read_config_file(s, file), section, key);
}

Text read_data_ini_value(const SetupState& s, std::string_view key) {
  return data_ini(s).get(kMainSection, key);
}

}  // namespace qvx
