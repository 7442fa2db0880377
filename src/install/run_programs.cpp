#include "install/run_programs.h"

#include "core/ini.h"
#include "install/progress.h"
#include "platform/files.h"

namespace qvx {
namespace {

template <typename T>
T at_or(const std::vector<T>& list, std::size_t i, T fallback) {
  return i < list.size() ? list[i] : fallback;
}

Text flag_text(std::int32_t v) { return v == 1 ? "真" : "假"; }

// Stores the uninstall-time commands with our INI engine: uninst.ini also holds keyed records
// (the installed files, the registry entries) that a rewrite of the whole file would damage.
void store_uninstall_commands(const SetupState& s, const Text& uninst_ini) {
  Bytes file = read_file(uninst_ini);
  const std::size_t n = s.uninstall_run_files.size();
  file = ini::set_value(file, kUninstallRunSection, kRunCountKey, dec(static_cast<std::int64_t>(n)));
  for (std::size_t j = 0; j < n; ++j) {
    const Text number = dec(static_cast<std::int64_t>(j + 1));
    file = ini::set_value(file, kUninstallRunSection, Text(kRunExternalKey) + number,
                          at_or(s.uninstall_run_external_flags, j, Text()));
    file = ini::set_value(file, kUninstallRunSection, Text(kRunFileKey) + number,
                          s.uninstall_run_files[j]);
    file = ini::set_value(file, kUninstallRunSection, Text(kRunHiddenKey) + number,
                          flag_text(at_or(s.uninstall_run_hidden_flags, j, 0)));
    file = ini::set_value(file, kUninstallRunSection, Text(kRunWaitKey) + number,
                          flag_text(at_or(s.uninstall_run_wait_flags, j, 0)));
  }
  (void)write_file(uninst_ini, file);
}

}  // namespace

void run_programs(SetupState& s) {
  const Text install_dir = s.install_dir.str();
  for (std::size_t i = 0; i < s.run_files.size(); ++i) {
    const Text& command = s.run_files[i];
    progress_line("运行程序: " + command);
    const Text line = at_or(s.run_external_flags, i, Text()) == "真"
                          ? command
                          : "\"" + install_dir + "\"\\" + command;
    launch_command(line, at_or(s.run_wait_flags, i, 0) == 1, at_or(s.run_hidden_flags, i, 0) == 1);
  }
  // uninst.ini exists only when the uninstaller was written; without one nothing is stored.
  const Text uninst_ini = install_dir + "\\uninst.ini";
  if (file_exists(uninst_ini)) store_uninstall_commands(s, uninst_ini);
}

}  // namespace qvx
