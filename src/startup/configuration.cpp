#include "startup/configuration.h"

#include <windows.h>

#include "core/ini.h"
#include "core/md5_text.h"
#include "core/variable_substitution.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/private_folder.h"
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

StartFailure temp_failure_cause(std::uint32_t system_error) {
  switch (system_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return StartFailure::no_space;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return StartFailure::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return StartFailure::in_use;
    default:
      return StartFailure::temp_unwritable;
  }
}

bool unpack_configuration(SetupState& s, const Bytes& block) {
  auto fail = [&](StartFailure cause, std::uint32_t system_error) {
    s.start_failure = cause;
    s.start_failure_system_error = system_error;
    return false;
  };
  const Text temp = temp_dir();
  // A folder of its own, fresh and closed to the user's other programs: the DLL images and
  // registry data unpacked here are loaded and imported later by this elevated process.
  const Text folder = make_private_temp_folder(temp);
  if (folder.empty()) {
    const DWORD e = GetLastError();
    s.config_dir = temp + fresh_temp_name_in(temp) + "\\";
    return fail(temp_failure_cause(e), e);
  }
  s.config_dir = folder + "\\";
  const Text archive = s.config_dir + "data.7z";
  if (!write_file(archive, block)) {
    const DWORD e = GetLastError();
    return fail(temp_failure_cause(e), e);
  }
  repair_archive_signature(archive, 0);
  s.config_archive_password = configuration_password();
  if (extract_archive(s, archive, s.config_dir, s.config_archive_password, nullptr, "", "")) return true;
  if (archiver_last_error() == -1) return fail(StartFailure::archiver_unavailable, 0);
  // A file the archiver could not write names the system's reason; anything else is the bytes.
  for (const ArchiverFailure& f : archiver_failed_files()) {
    if (f.system_error) return fail(temp_failure_cause(f.system_error), f.system_error);
  }
  return fail(StartFailure::damaged, 0);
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
