#include "startup/archiver_client.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "core/archiver_command.h"
#include "core/compressed_data.h"
#include "core/directory_path.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/private_folder.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {
namespace {

constexpr wchar_t kDllResourceName[] = L"ARCHIVER_DLL";
constexpr char kDllFileName[] = "7-zip32.dll";
constexpr char kDllDirPrefix[] = "qvx-7z-";
constexpr std::size_t kDllSizeLimit = 16 * 1024 * 1024;

using ArchiverProc = BOOL(CALLBACK*)(HWND, UINT, UINT, LPVOID);
using SevenZipFn = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using SetOwnerFn = BOOL(WINAPI*)(HWND, ArchiverProc);

struct Archiver {
  unique_hmodule module;
  SevenZipFn seven_zip = nullptr;
  SetOwnerFn set_owner = nullptr;
};

Text g_dll_path;
// Open from the write until the process ends: the file cannot change between its check and
// the load (which comes at the first extraction, perhaps after the whole wizard).
unique_file g_dll_file;
Archiver g_archiver;
// Set while SevenZip runs: a run may end from a window's handler in the middle of it.
std::atomic<bool> g_extracting{false};
int g_last_error = 0;
std::vector<ArchiverFailure> g_failed_files;
// Room for the result line and the lines of the files that could not be written.
constexpr std::size_t kOutputSize = 64 * 1024;
SetupState* g_state = nullptr;
ProgressRoutine g_routine = nullptr;

// Late binding on first use, by full path only: nothing else named 7-zip32.dll is ever loaded.
Archiver* archiver() {
  if (g_archiver.module) return &g_archiver;
  if (g_dll_path.empty()) return nullptr;
  unique_hmodule m(LoadLibraryExW(widen(g_dll_path).c_str(), nullptr, 0));
  if (!m) return nullptr;
  auto seven_zip = reinterpret_cast<SevenZipFn>(reinterpret_cast<void*>(GetProcAddress(m.get(), "SevenZip")));
  auto set_owner = reinterpret_cast<SetOwnerFn>(
      reinterpret_cast<void*>(GetProcAddress(m.get(), "SevenZipSetOwnerWindowEx")));
  if (!seven_zip || !set_owner) return nullptr;
  g_archiver = {std::move(m), seven_zip, set_owner};
  return &g_archiver;
}

// The archiver reports on this thread while SevenZip runs; the block it points at is copied
// whole (1,080 bytes) before any field is read.
BOOL CALLBACK archiver_progress(HWND, UINT, UINT state, LPVOID info) {
  if (state == 2) {
    if (g_routine && g_state) g_routine(*g_state, Text(), 100);
    return TRUE;
  }
  if (!info) return TRUE;
  unsigned char block[1080];
  std::memcpy(block, info, sizeof block);
  std::uint32_t size = 0, written = 0;
  std::memcpy(&size, block, 4);
  std::memcpy(&written, block + 4, 4);
  const char* dest = reinterpret_cast<const char*>(block + 524);
  const Text file(dest, strnlen(dest, 513));
  if (g_routine && g_state) g_routine(*g_state, file, progress_percentage(size, written));
  return TRUE;
}

// At the end of the run, so that its folder can go: an extraction still running (the run ends
// from a window's handler during it) keeps the DLL, and the next run's sweep removes the folder.
void let_go_of_archiver_dll() {
  if (g_extracting) return;
  g_archiver = {};
  g_dll_file.reset();
  g_dll_path.clear();  // never loaded again unchecked
}

// The DLL is stored as a gzip member; its CRC is checked as it is inflated, so a damaged stub
// writes no DLL rather than a broken one.
Bytes embedded_dll() {
  HRSRC res = FindResourceW(nullptr, kDllResourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!res) return {};
  HGLOBAL data = LoadResource(nullptr, res);
  const DWORD size = SizeofResource(nullptr, res);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return {};
  return gunzip(std::string_view(static_cast<const char*>(bytes), size), kDllSizeLimit);
}

}  // namespace

void prepare_archiver_dll(SetupState&) {
  const Text temp = temp_dir();
  // A run that ended during an extraction or was stopped left its folder behind; the folders of
  // runs that have ended are removed, a running setup's are left alone.
  sweep_private_folders(temp, kDllDirPrefix);
  const Bytes dll = embedded_dll();
  if (dll.empty()) return;
  const Text dir = make_private_folder(temp, kDllDirPrefix);
  if (dir.empty()) return;
  on_private_folders_removal(let_go_of_archiver_dll);
  const Text path = dir + "\\" + kDllFileName;
  g_dll_file = write_and_hold(path, dll);
  if (g_dll_file) g_dll_path = path;
}

const Text& archiver_dll_path() { return g_dll_path; }

int archiver_last_error() { return g_last_error; }

const std::vector<ArchiverFailure>& archiver_failed_files() { return g_failed_files; }

bool create_directory_path(const Text& path) {
  return create_directory_path(
      path, [](const Text& d) { return directory_exists(d); },
      [](const Text& d) { return CreateDirectoryW(widen(d).c_str(), nullptr) != 0; });
}

bool extract_archive(SetupState& s, const Text& archive, const Text& output_dir,
                     const Text& password, ProgressRoutine routine, const Text& include_list,
                     const Text& exclude_list) {
  Text out = output_dir;
  (void)create_directory_path(out);
  Archiver* a = archiver();
  g_state = &s;
  g_routine = routine;
  s.extraction_progress_routine = reinterpret_cast<RoutineAddress>(routine);
  g_failed_files.clear();
  if (!a) {
    g_last_error = -1;
    return false;
  }
  a->set_owner(nullptr, archiver_progress);
  const Text cmd = extract_command_text(archive, out, password, include_list, exclude_list);
  std::vector<char> output(kOutputSize, '\0');
  g_extracting = true;
  g_last_error = a->seven_zip(nullptr, cmd.c_str(), output.data(), static_cast<DWORD>(output.size()));
  g_extracting = false;
  output.back() = '\0';
  g_failed_files = parse_archiver_output(output.data());
  return g_last_error == 0;
}

}  // namespace qvx
