#include "startup/configuration.h"

#include <windows.h>

#include "core/compressed_data.h"
#include "core/ini.h"
#include "core/md5_text.h"
#include "core/variable_substitution.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/run_temporaries.h"
#include "startup/archiver_client.h"
#include "startup/config.h"
#include "startup/path_variables.h"

namespace qvx {
namespace {
constexpr const char* kSubstitutedFiles[] = {"data.ini", "QVXREG.db", "QVXDLL_s.ini", "GUItext.ini"};
// Every file the program reads from the configuration directory.
constexpr const char* kConfigurationFiles[] = {
    "data.ini", "GUItext.ini", "variable.ini", "var_data.ini", "QVXREG.db", "QVXDLL.db", "QVXDLL_s.ini",
    "界面图片.jpg", "界面小图片.jpg", "界面大图片.jpg", "界面安装时图像.jpg", "卸载程序图标.ico"};

// A fresh directory of this run in the temporary folder, as config_dir.
bool make_configuration_directory(SetupState& s) {
  const Text temp = temp_dir();
  s.config_dir = temp + fresh_temp_name_in(temp) + "\\";
  if (!create_directory(s.config_dir)) return false;
  remember_temporary(s.config_dir);
  return true;
}
}  // namespace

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
  (void)make_configuration_directory(s);
  const Text archive = s.config_dir + "data.7z";
  if (!write_file(archive, block)) return false;
  repair_archive_signature(archive, 0);
  s.config_archive_password = configuration_password();
  return extract_archive(s, archive, s.config_dir, s.config_archive_password, nullptr, "", "");
}

bool copy_loose_configuration(SetupState& s) {
  const Text loose = s.config_dir;
  if (!make_configuration_directory(s)) {
    s.config_dir = loose;
    return false;
  }
  for (const char* name : kConfigurationFiles) {
    if (!file_exists(loose + name)) continue;
    if (!write_file(s.config_dir + name, read_file(loose + name))) {
      remove_temporary(s.config_dir);
      s.config_dir = loose;
      return false;
    }
  }
  return true;
}

void substitute_configuration_variables(SetupState& s) {
  // The author's loose files beside a bare stub are never rewritten: their placeholders would be
  // this machine's folders for good, and so in the next package built from them.
  if (s.config_dir == exe_dir() + "\\") return;
  const Bytes variable_ini = read_config_file(s, "variable.ini");
  const std::vector<Text> names = ini::section_names(variable_ini);
  if (names.empty()) return;

  SubstitutedFiles files;
  bool present[4] = {};
  for (std::size_t i = 0; i < files.size(); ++i) {
    present[i] = file_exists(s.config_dir + kSubstitutedFiles[i]);
    files[i] = read_config_file(s, kSubstitutedFiles[i]);
  }
  const Bytes var_data = read_config_file(s, "var_data.ini");
  s.uninstall_data = join_uninstall_data(files[2], read_config_file(s, "QVXDLL.db"), var_data, variable_ini);

  std::vector<Variable> variables;
  for (const Text& name : names) {
    variables.push_back({name, resolve_variable(s, name, ini::get_value(variable_ini, name, "数据"))});
  }
  // Registry values are substituted in their plain form: a placeholder inside the packed bytes
  // is never found. The file is packed again (stored blocks) for its reader.
  Bytes& registry = files[1];
  const Bytes plain_registry = registry.empty() ? Bytes() : decompress_data(registry);
  if (!plain_registry.empty()) registry = plain_registry;
  substitute_variables(files, variables, var_data);
  if (!plain_registry.empty()) registry = store_data(registry);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A file that cannot be written keeps its unpacked form; a missing one stays missing.
    if (present[i]) (void)write_file(s.config_dir + kSubstitutedFiles[i], files[i]);
  }
  forget_data_ini(s);
}

}  // namespace qvx
