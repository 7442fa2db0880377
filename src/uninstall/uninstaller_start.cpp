#include "uninstall/uninstaller_start.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "install/process_wait.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process_end.h"
#include "platform/registry.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "resources/uninstall_layout.h"
#include "uninstall/uninstall_record.h"
#include "uninstall/uninstall_window.h"
#include "uninstall/uninstaller_copy.h"

namespace qvx {
namespace {

// The quiet run hands its outcome back through a pipe inherited from the first start, which
// waits for it and runs from uninst.exe in the install directory. Windows does not delete the
// file of a running program, so the copy first moves that file into its own directory (possible
// on the same volume); otherwise it writes its exit code (one byte), waits for the first start
// to end, and then deletes uninst.exe and the directories left empty. Its arguments after the
// quiet switch: the pipe's write handle and the first start's process id, in decimal.
struct Handover {
  unique_handle pipe;
  unique_handle first_start;
};

Handover take_handover(const std::vector<Text>& args) {
  Handover h;
  if (args.size() < 6) return h;
  // A handle value that is no pipe of ours (a copy started by hand) is left alone.
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(leading_int(args[4])));
  if (pipe && GetFileType(pipe) == FILE_TYPE_PIPE) h.pipe = unique_handle(pipe);
  // The first start is blocked on the pipe until the copy writes, so its id is still its own.
  const DWORD pid = static_cast<DWORD>(leading_int(args[5]));
  if (pid != 0) h.first_start = unique_handle(OpenProcess(SYNCHRONIZE, FALSE, pid));
  return h;
}

int exit_code_of(UninstallOutcome outcome) {
  switch (outcome) {
    case UninstallOutcome::done: return kUninstallDone;
    case UninstallOutcome::vetoed:
    case UninstallOutcome::refused: return kUninstallRefused;
  }
  return kUninstallFailed;
}

bool same_path(const Text& a, const Text& b) { return iequals_ascii(normalise_path(a), normalise_path(b)); }

// Whether the uninstall left something it should have removed: a listed file (other than
// `except`, the first start's own file while it waits) or the product key.
bool something_left(const SetupState& s, const Text& except) {
  const bool file_left = std::any_of(s.uninstall_file_list.begin(), s.uninstall_file_list.end(),
                                     [&](const Text& f) { return !same_path(f, except) && file_exists(f); });
  return file_left || registry_key_exists(HKEY_LOCAL_MACHINE, product_key(s.product_name));
}

bool listed(const SetupState& s, const Text& file) {
  return std::any_of(s.uninstall_file_list.begin(), s.uninstall_file_list.end(),
                     [&](const Text& f) { return same_path(f, file); });
}

void first_start(SetupState& s) {
  unique_handle copy = start_uninstaller_copy(s, exe_path(), own_uninstall_data(), "", false);
  if (!copy) {
    // A damaged record is worth telling the user who started the uninstall; a copy that could
    // not be written or started leaves nothing to say that would help.
    if (!is_usable_product_name(s.product_name)) {
      message_box(nullptr, uninstall::kDamagedRecordMessage, uninstall::kDamagedRecordCaption, MB_OK | MB_ICONERROR);
      end_process(kUninstallRefused);
      return;
    }
    end_process(kUninstallFailed);
    return;
  }
  end_process(kUninstallDone);
}

void quiet_first_start(SetupState& s) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    end_process(kUninstallFailed);
    return;
  }
  unique_handle reader(read_end), writer(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const Text extra = Text(kQuietSwitch) + " " + dec(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(write_end))) +
                     " " + dec(static_cast<std::int64_t>(GetCurrentProcessId()));
  unique_handle copy = start_uninstaller_copy(s, exe_path(), own_uninstall_data(), extra, true);
  writer.reset();  // from here on only the copy holds the write end
  if (!copy) {
    end_process(is_usable_product_name(s.product_name) ? kUninstallFailed : kUninstallRefused);
    return;
  }
  unsigned char code = 0;
  DWORD got = 0;
  if (ReadFile(reader.get(), &code, 1, &got, nullptr) && got == 1) {
    end_process(code);
    return;
  }
  // The copy ended without a word (it crashed or was killed): its own exit code decides.
  DWORD exit_code = kUninstallFailed;
  if (!wait_for_process(copy.get(), INFINITE) || !GetExitCodeProcess(copy.get(), &exit_code)) {
    exit_code = kUninstallFailed;
  }
  end_process(exit_code == kUninstallDone || exit_code == kUninstallRefused ? static_cast<int>(exit_code)
                                                                             : kUninstallFailed);
}

void quiet_second_start(SetupState& s, UninstallWindow& window) {
  Handover handover = take_handover(s.command_args);
  const Text dir = uninstall_directory(s);
  const Text first_start_file = dir.empty() ? Text() : dir + "\\uninst.exe";
  // A running program's file cannot be deleted, but it can be moved on its own volume: out of
  // the way, the install directory goes before the first start reports. Across volumes the
  // file stays until the first start has ended (below).
  const Text parked = s.config_dir + "uninst.exe.old";
  const auto uninstall = [&] { return window.run_uninstall_here(true); };
  const UninstallOutcome outcome = handover.first_start && !dir.empty() && !s.config_dir.empty()
                                       ? uninstall_with_first_start_parked(s, first_start_file, parked, uninstall)
                                       : uninstall();
  int code = exit_code_of(outcome);
  if (outcome == UninstallOutcome::done && something_left(s, first_start_file)) code = kUninstallFailed;

  if (handover.pipe) {
    const unsigned char byte = static_cast<unsigned char>(code);
    DWORD written = 0;
    WriteFile(handover.pipe.get(), &byte, 1, &written, nullptr);
    handover.pipe.reset();
  }
  if (handover.first_start) {
    // The first start ends as soon as it has read the code.
    wait_for_process(handover.first_start.get(), 30000);
    handover.first_start.reset();
  }
  if (outcome == UninstallOutcome::done) {
    if (listed(s, first_start_file) && file_exists(first_start_file)) {
      SetFileAttributesW(widen(first_start_file).c_str(), FILE_ATTRIBUTE_ARCHIVE);
      delete_file(first_start_file);
    }
    // The first start's working directory may have kept a directory too.
    if (directory_exists(dir)) remove_empty_directories(s, dir);
  }
  remove_uninstaller_temp_dir(s);
  end_process(code);
}

}  // namespace

UninstallerStartKind uninstaller_start_kind(const std::vector<Text>& args) {
  if (args.size() == 1 && is_quiet_switch(args[0])) return UninstallerStartKind::quiet_first;
  if (args.size() < 3 || args[2] != kCopyMarkerArgument) return UninstallerStartKind::first;
  return args.size() >= 4 && is_quiet_switch(args[3]) ? UninstallerStartKind::quiet_copy : UninstallerStartKind::copy;
}

UninstallOutcome uninstall_with_first_start_parked(SetupState& s, const Text& first_start_file, const Text& parked,
                                                   const std::function<UninstallOutcome()>& uninstall) {
  const bool moved =
      MoveFileExW(widen(first_start_file).c_str(), widen(parked).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  const UninstallOutcome outcome = uninstall();
  if (moved && (outcome != UninstallOutcome::done || !listed(s, first_start_file))) {
    MoveFileExW(widen(parked).c_str(), widen(first_start_file).c_str(), 0);
  }
  return outcome;
}

bool open_uninstall_window(SetupState& s) {
  const UninstallerStartKind kind = uninstaller_start_kind(s.command_args);
  if (kind == UninstallerStartKind::first) {
    first_start(s);
    return true;
  }
  if (kind == UninstallerStartKind::quiet_first) {
    quiet_first_start(s);
    return true;
  }
  const bool quiet = kind == UninstallerStartKind::quiet_copy;
  // The window lives until the process ends: package DLLs hold its handle and its records.
  static std::unique_ptr<UninstallWindow> window;
  window = std::make_unique<UninstallWindow>(s);
  if (!window->create(!quiet)) {
    end_process(kUninstallFailed);
    return true;
  }
  if (quiet) quiet_second_start(s, *window);
  return true;
}

}  // namespace qvx
