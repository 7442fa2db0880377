#include "startup/configuration.h"

#include <windows.h>

#include "core/archive_check.h"
#include "core/compressed_data.h"
#include "core/config_names.h"
#include "core/ini.h"
#include "core/md5_text.h"
#include "core/variable_substitution.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/private_folder.h"
#include "platform/run_temporaries.h"
#include "startup/archiver_client.h"
#include "startup/config.h"
#include "startup/path_variables.h"

namespace qvx {
namespace {
constexpr std::string_view kSubstitutedFiles[] = {config_names::kDataIni, config_names::kRegistryFile,
                                                  config_names::kDllCallsFile, config_names::kGuiTextFile};

// A fresh directory of this run in the temporary folder, as config_dir, closed to the user's
// other programs: the DLL images and registry data put there are loaded and imported later by
// this elevated process. False, with the system's error kept and config_dir a fresh name there
// (for the messages), when it cannot be made.
bool make_configuration_directory(SetupState& s) {
  const Text temp = temp_dir();
  const Text folder = make_private_temp_folder(temp);
  if (folder.empty()) {
    const DWORD e = GetLastError();
    s.config_dir = temp + fresh_temp_name_in(temp) + "\\";
    SetLastError(e);
    return false;
  }
  s.config_dir = folder + "\\";
  remember_temporary(s.config_dir);
  return true;
}
// Whether the configuration failed for the key rather than its bytes. 7zAES has no check value,
// so only a package whose builder recorded the CRC of the encrypted header can say: the bytes
// in front of the decryption are intact, and yet the header does not open with this stub's
// password. The header alone is tried (an extraction of a name no entry has): with the right
// password it opens, and the failure lay in the file data after all.
bool key_does_not_fit(SetupState& s, const Bytes& block, const Text& archive) {
  if (encrypted_header_bytes(block) != HeaderBytes::intact) return false;
  constexpr std::string_view kNoEntry = "|";  // no file name holds it
  return !extract_archive(s, archive, s.config_dir, s.config_archive_password, nullptr, Text(kNoEntry), "");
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
  if (!make_configuration_directory(s)) {
    const DWORD e = GetLastError();
    return fail(temp_failure_cause(e), e);
  }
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
  return fail(key_does_not_fit(s, block, archive) ? StartFailure::key_mismatch : StartFailure::damaged, 0);
}

bool copy_loose_configuration(SetupState& s) {
  const Text loose = s.config_dir;
  if (!make_configuration_directory(s)) {
    s.config_dir = loose;
    return false;
  }
  for (const std::string_view file : config_names::kConfigFiles) {
    const Text name(file);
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
  // Registry values are substituted in their plain form: a placeholder inside the packed bytes
  // is never found. The file is packed again (stored blocks) for its reader.
  Bytes& registry = files[1];
  const Bytes plain_registry = registry.empty() ? Bytes() : decompress_data(registry);
  if (!plain_registry.empty()) registry = plain_registry;
  substitute_variables(files, variables, var_data);
  if (!plain_registry.empty()) registry = store_data(registry);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A file that cannot be written keeps its unpacked form; a missing one stays missing.
    if (!present[i]) continue;
    if (kSubstitutedFiles[i] == config_names::kDataIni) {
      (void)write_data_ini(s, files[i]);
    } else {
      (void)write_file(s.config_dir + Text(kSubstitutedFiles[i]), files[i]);
    }
  }
}

}  // namespace qvx
