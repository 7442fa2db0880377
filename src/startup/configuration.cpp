#include "startup/configuration.h"

#include <windows.h>

#include "core/ini.h"
#include "core/md5_text.h"
#include "core/variable_substitution.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "startup/archiver_client.h"
#include "startup/config.h"
#include "startup/path_variables.h"

namespace qvx {
namespace {
constexpr std::string_view kSubstitutedFiles[] = {config_names::kDataIni, config_names::kRegistryFile,
                                                  config_names::kDllCallsFile, config_names::kGuiTextFile};
}

Text configuration_password() {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(250), L"KEY");
  Bytes key;
  if (res) {
    HGLOBAL data = LoadResource(nullptr, res);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (bytes) key.assign(static_cast<const char*>(bytes), SizeofResource(nullptr, res));
  }
  return md5_text(key);
}

bool unpack_configuration(SetupState& s, const Bytes& block) {
  const Text temp = temp_dir();
  s.config_dir = temp + fresh_temp_name_in(temp) + "\\";
  (void)create_directory(s.config_dir);
  const Text archive = s.config_dir + "data.7z";
  if (!write_file(archive, block)) return false;
  repair_archive_signature(archive, 0);
  s.config_archive_password = configuration_password();
  return extract_archive(s, archive, s.config_dir, s.config_archive_password, nullptr, "", "");
}

void substitute_configuration_variables(SetupState& s) {
  const Bytes variable_ini = read_config_file(s, config_names::kVariableFile);
  const std::vector<Text> names = ini::section_names(variable_ini);
  if (names.empty()) return;

  SubstitutedFiles files;
  bool present[4] = {};
  for (std::size_t i = 0; i < files.size(); ++i) {
    present[i] = file_exists(s.config_dir + Text(kSubstitutedFiles[i]));
    files[i] = read_config_file(s, kSubstitutedFiles[i]);
  }
  const Bytes var_data = read_config_file(s, config_names::kVariableDataFile);
  s.uninstall_data = join_uninstall_data(files[2], read_config_file(s, config_names::kDllImagesFile), var_data, variable_ini);

  std::vector<Variable> variables;
  for (const Text& name : names) {
    variables.push_back({name, resolve_variable(s, name, ini::get_value(variable_ini, name, config_names::kVariableValueKey))});
  }
  substitute_variables(files, variables, var_data);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A file that cannot be written keeps its unpacked form; a missing one stays missing.
    if (present[i]) (void)write_file(s.config_dir + Text(kSubstitutedFiles[i]), files[i]);
  }
}

}  // namespace qvx
