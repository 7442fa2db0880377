#include "install/dll_calls.h"

#include <windows.h>

#include <cstdlib>

#include "core/compressed_data.h"
#include "core/dll_args.h"
#include "core/md5_text.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/private_folder.h"
#include "platform/shell_open.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

inline constexpr std::string_view kDllRecordsFile = "QVXDLL.db";
inline constexpr std::string_view kDllSettingsFile = "QVXDLL_s.ini";
inline constexpr std::string_view kLoadedSeparator = "，";
// A DLL that cannot be loaded (wrong processor type, missing dependency, a scanner holding the
// new file) is tried again for this long; the call then fails with -1.
constexpr DWORD kLoadRetryMs = 2000;

Text make_dll_folder() {
  const Text parent = temp_dir() + Text(kDllFolderName);
  // Twice: another run that ended meanwhile may have removed the container as empty.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!create_directory(parent)) return {};
    remove_at_end_when_empty(parent);
    // A folder of this run's own: it must be created here, never found already in place, since
    // code is loaded from it.
    const Text folder = make_private_folder(parent + "\\", "");
    if (!folder.empty()) return folder;
  }
  return {};
}

// A loaded_dlls entry: the path, "，", the module handle in decimal.
std::string_view entry_path(std::string_view entry) {
  const std::size_t sep = entry.rfind(kLoadedSeparator);
  return sep == std::string_view::npos ? std::string_view() : entry.substr(0, sep);
}
HMODULE entry_handle(std::string_view entry) {
  const std::size_t sep = entry.rfind(kLoadedSeparator);
  if (sep == std::string_view::npos) return nullptr;
  const Text number(entry.substr(sep + kLoadedSeparator.size()));
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(std::strtoull(number.c_str(), nullptr, 10)));
}

}  // namespace

Text dll_folder() {
  static const Text folder = make_dll_folder();
  return folder;
}

std::uintptr_t load_dll(SetupState& s, const Text& path, std::string_view image) {
  // A package DLL may use COM or OLE from the program's thread without setting either up.
  ole_for_this_thread();
  for (const Text& entry : s.loaded_dlls) {
    if (entry_path(entry) == path) return reinterpret_cast<std::uintptr_t>(entry_handle(entry));
  }
  const std::wstring wide = widen(path);
  // Loaded already by this process (for another window's state), from the file checked then: the
  // mapped file cannot have changed since, and cannot be written again while mapped.
  HMODULE h = GetModuleHandleW(wide.c_str());
  if (h) {
    s.loaded_dlls.push_back(path + Text(kLoadedSeparator) +
                            dec(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(h))));
    return reinterpret_cast<std::uintptr_t>(h);
  }
  // The file stays as written and checked until it is loaded: the handle denies writes and
  // deletes meanwhile.
  const unique_file held = write_and_hold(path, image);
  if (!held) return 0;
  DWORD old_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
  const DWORD start = GetTickCount();
  h = LoadLibraryExW(wide.c_str(), nullptr, 0);
  while (!h && GetTickCount() - start < kLoadRetryMs) {
    Sleep(1);
    h = LoadLibraryExW(wide.c_str(), nullptr, 0);
  }
  SetThreadErrorMode(old_mode, nullptr);
  if (!h) return 0;
  s.loaded_dlls.push_back(path + Text(kLoadedSeparator) +
                          dec(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(h))));
  return reinterpret_cast<std::uintptr_t>(h);
}

std::int32_t call_dll_function(SetupState& s, std::string_view image, std::string_view export_name,
                               std::string_view encoded_args, std::uintptr_t module) {
  if (module == 0) {
    const Text folder = dll_folder();
    // Without an image there is nothing to load, and writing an empty file would only make
    // the load fail after its retries.
    if (folder.empty() || image.empty()) return -1;
    module = load_dll(s, folder + "\\" + md5_text(image) + ".dll", image);
    if (module == 0) return -1;
  }
  const FARPROC fn = GetProcAddress(reinterpret_cast<HMODULE>(module), Text(export_name).c_str());
  if (!fn) return -1;
  const auto slots = argument_slots(s, encoded_args);
  return static_cast<std::int32_t>(call_with_15_slots(reinterpret_cast<std::uintptr_t>(fn), slots));
}

void startup_dll_calls(SetupState& s) {
  Bytes db = read_file(s.config_dir + Text(kDllRecordsFile));
  if (!db.empty()) db = decompress_data(db);
  if (db.empty()) return;
  const Bytes ini = read_file(s.config_dir + Text(kDllSettingsFile));
  const std::int32_t moment = static_cast<std::int32_t>(s.start_mode) - 1;
  for (const DllPiece& piece : dll_pieces(db, ini)) {
    if (piece.moment != moment) continue;
    call_dll_function(s, piece.image, piece.export_name, piece.arguments, 0);
  }
}

std::vector<std::int32_t> notify_dlls(SetupState& s, std::string_view notice_text) {
  const Text list = notice_argument_list(notice_text);
  // A DLL may load another one while it handles the notice; the notice goes to those loaded
  // before it was sent.
  const std::vector<Text> loaded = s.loaded_dlls;
  std::vector<std::int32_t> answers;
  answers.reserve(loaded.size());
  for (const Text& entry : loaded) {
    // Without an image, a damaged entry (handle 0) cannot load anything and answers -1.
    answers.push_back(call_dll_function(s, {}, kDllVapoMsg, list,
                                        reinterpret_cast<std::uintptr_t>(entry_handle(entry))));
  }
  return answers;
}

}  // namespace qvx
