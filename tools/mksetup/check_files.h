// The checks beyond data.ini's own lines: the folder's files, GUItext.ini, the pictures, the
// variables, the payload files that data.ini names, and the install password.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "check_support.h"

namespace qvx::mksetup::check {

// A value of data.ini and where it stands.
struct Located {
  std::string value;  // UTF-8
  std::size_t line = 0;
  std::size_t column = 0;  // of the value
};

struct DataIni {
  TextFile file;
  // By the id "section\nkey" (numbered keys with their number), ASCII letters in lower case.
  std::map<std::string, Located> values;
  const Located* find(std::string_view section_gbk, std::string_view key_gbk, std::size_t entry = 0) const;
};

// The id under which DataIni keeps a key.
std::string value_id(std::string_view section_utf8, std::string_view key_utf8);

// The files of the configuration folder that the installer reads, by their role.
struct ConfigurationFiles {
  std::filesystem::path dir;
  std::optional<std::filesystem::path> data_ini, gui_text, variables, variable_data;
  std::map<std::string, std::filesystem::path> pictures;  // by the GBK name the installer uses
};

// Lists the folder; a file the installer does not read is reported when its name is close to
// one it does (a misspelt picture name shows no picture), a subfolder always.
ConfigurationFiles list_configuration(const std::filesystem::path& dir, Findings& findings);

void check_gui_text(const TextFile& gui_text, Findings& findings);
void check_pictures(const ConfigurationFiles& files, Findings& findings);
void check_variables(const DataIni& data, const std::optional<TextFile>& gui_text,
                     const std::optional<TextFile>& variables, const ConfigurationFiles& files,
                     Findings& findings);
void check_payload_references(const DataIni& data, const std::optional<TextFile>& variables,
                              const std::string& payload_dir, Findings& findings);
void check_install_password(const DataIni& data, const std::string& payload_password, Findings& findings);

}  // namespace qvx::mksetup::check
