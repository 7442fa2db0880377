// 7-zip32.dll loaded the way the installer loads it: by full path, late-bound, a callback
// registered with a NULL window, extraction into a folder with a Chinese name.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text_convert.h"

namespace {

using ArchiverProc = BOOL(CALLBACK*)(HWND, UINT, UINT, LPVOID);
using SevenZipFn = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using SetOwnerFn = BOOL(WINAPI*)(HWND, ArchiverProc);
using KillOwnerFn = BOOL(WINAPI*)(HWND);
using GetVersionFn = WORD(WINAPI*)();
using GetRunningFn = BOOL(WINAPI*)();
using CheckArchiveFn = BOOL(WINAPI*)(LPCSTR, int);

std::wstring exe_dir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

// The test data made by make_archives.sh, as a Windows path (Z: is the Unix root).
std::wstring data_dir() {
  const char* d = std::getenv("QVX_ARCHIVER_DATA");
  std::wstring w = L"Z:";
  for (const char* p = d ? d : ""; *p; ++p) w += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return w + L"\\";
}

std::string gbk(const std::wstring& w) { return qvx::narrow(w); }

std::string read_all(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string s;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
  CloseHandle(h);
  return s;
}

void remove_tree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    std::wstring p = dir + n;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      remove_tree(p + L"\\");
    } else {
      SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(p.c_str());
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  RemoveDirectoryW(dir.c_str());
}

struct Call {
  UINT state;
  std::uint32_t size, written;
  std::string dest;
  DWORD thread;
};
std::vector<Call> g_calls;
UINT g_cancel_at_state = 99;
// Set while a test wants the callback to call back into the DLL.
SevenZipFn g_reenter = nullptr;
GetRunningFn g_running_fn = nullptr;
int g_reenter_result = 0;
BOOL g_running_inside = FALSE;

BOOL CALLBACK record_progress(HWND, UINT, UINT state, LPVOID info) {
  unsigned char copy[1080];
  std::memcpy(copy, info, sizeof copy);  // as the installer does: 1,080 bytes from the address
  Call c{state, 0, 0, {}, GetCurrentThreadId()};
  std::memcpy(&c.size, copy, 4);
  std::memcpy(&c.written, copy + 4, 4);
  c.dest = reinterpret_cast<const char*>(copy + 524);
  g_calls.push_back(c);
  if (g_reenter && state == 0) {
    g_running_inside = g_running_fn();
    g_reenter_result = g_reenter(nullptr, "x \"a.7z\" -y", nullptr, 0);
    g_reenter = nullptr;
  }
  return state == g_cancel_at_state ? FALSE : TRUE;
}

class Dll : public ::testing::Test {
 protected:
  void SetUp() override {
    dll_ = LoadLibraryExW((exe_dir() + L"7-zip32.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(dll_, nullptr);
    seven_zip = reinterpret_cast<SevenZipFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "SevenZip")));
    set_owner = reinterpret_cast<SetOwnerFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "SevenZipSetOwnerWindowEx")));
    kill_owner = reinterpret_cast<KillOwnerFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "SevenZipKillOwnerWindowEx")));
    get_version = reinterpret_cast<GetVersionFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "SevenZipGetVersion")));
    get_running = reinterpret_cast<GetRunningFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "SevenZipGetRunning")));
    check_archive = reinterpret_cast<CheckArchiveFn>(reinterpret_cast<void*>(GetProcAddress(dll_, "SevenZipCheckArchive")));
    ASSERT_TRUE(seven_zip && set_owner && kill_owner && get_version && get_running && check_archive);
    out_ = temp_root() + L"输出目录\\";
    remove_tree(out_);
    g_calls.clear();
    g_cancel_at_state = 99;
  }
  void TearDown() override {
    if (dll_) FreeLibrary(dll_);
  }
  static std::wstring temp_root() {
    wchar_t t[MAX_PATH];
    GetTempPathW(MAX_PATH, t);
    std::wstring root = std::wstring(t) + L"qvx-archiver-测试\\";
    CreateDirectoryW(root.c_str(), nullptr);
    return root;
  }
  // The installer's command form.
  std::string command(const std::wstring& archive, const std::string& password) const {
    return "x  \"" + gbk(archive) + "\" -hide -y \"" + gbk(out_) + "\" *  -p\"" + password + "\"";
  }

  HMODULE dll_ = nullptr;
  std::wstring out_;
  SevenZipFn seven_zip = nullptr;
  SetOwnerFn set_owner = nullptr;
  KillOwnerFn kill_owner = nullptr;
  GetVersionFn get_version = nullptr;
  GetRunningFn get_running = nullptr;
  CheckArchiveFn check_archive = nullptr;
};

TEST_F(Dll, ExtractsIntoAChineseFolderWithCallbacksOnTheCallersThread) {
  ASSERT_TRUE(set_owner(nullptr, record_progress));
  EXPECT_FALSE(get_running());
  char out[1] = {'x'};
  ASSERT_EQ(seven_zip(nullptr, command(data_dir() + L"plain.7z", "").c_str(), out, 0), 0);
  EXPECT_EQ(out[0], 'x');  // a zero-size output buffer is not touched
  const std::wstring src = data_dir() + L"src\\";
  for (const wchar_t* rel : {L"big.txt", L"sub\\small.txt", L"中文目录\\说明.txt"})
    EXPECT_EQ(read_all(out_ + rel), read_all(src + rel)) << gbk(rel);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back().state, 2u);
  bool saw_chinese = false, saw_big_end = false;
  for (const auto& c : g_calls) {
    EXPECT_EQ(c.thread, GetCurrentThreadId());
    if (c.state == 2) continue;
    EXPECT_EQ(c.dest.rfind(gbk(out_), 0), 0u) << c.dest;  // GBK destination below the folder
    saw_chinese |= c.dest == gbk(out_ + L"中文目录\\说明.txt");
    saw_big_end |= c.state == 1 && c.dest == gbk(out_ + L"big.txt") && c.written == 800000 && c.size == 800000;
  }
  EXPECT_TRUE(saw_chinese);
  EXPECT_TRUE(saw_big_end);
  EXPECT_TRUE(kill_owner(nullptr));
}

TEST_F(Dll, CancelDeletesThePartialFile) {
  ASSERT_TRUE(set_owner(nullptr, record_progress));
  g_cancel_at_state = 1;
  char out[64];
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"plain.7z", "").c_str(), out, sizeof out), 0x8020);
  EXPECT_STREQ(out, "Error 0x8020");
  EXPECT_EQ(read_all(out_ + L"big.txt"), "<missing>");
}

TEST_F(Dll, PasswordsAndChecks) {
  ASSERT_TRUE(kill_owner(nullptr));
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"aes.7z", "wrong").c_str(), nullptr, 0), 0x800A);
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"aes.7z", "Secret").c_str(), nullptr, 0), 0);
  EXPECT_EQ(read_all(out_ + L"sub\\small.txt"), "small file\n");
  EXPECT_TRUE(check_archive(gbk(data_dir() + L"plain.7z").c_str(), 0));
  EXPECT_FALSE(check_archive(gbk(data_dir() + L"src\\big.txt").c_str(), 0));
  EXPECT_EQ(seven_zip(nullptr, "bogus", nullptr, 0), 0x801C);
  EXPECT_GT(get_version(), 0);
}

TEST_F(Dll, ASecondCallWhileRunningIsRefused) {
  ASSERT_TRUE(set_owner(nullptr, record_progress));
  g_reenter = seven_zip;
  g_running_fn = get_running;
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"plain.7z", "").c_str(), nullptr, 0), 0);
  EXPECT_EQ(g_reenter_result, 0x801F);
  EXPECT_TRUE(g_running_inside);
  EXPECT_FALSE(get_running());
}

TEST_F(Dll, AFileInUseIsNamedInTheOutputAndTheOthersArrive) {
  CreateDirectoryW(out_.c_str(), nullptr);
  CreateDirectoryW((out_ + L"sub").c_str(), nullptr);
  const std::wstring target = out_ + L"sub\\small.txt";
  // Held open by someone else without sharing, as a running program holds its files.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  char out[4096];
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"plain.7z", "").c_str(), out, sizeof out), 0x8013);
  CloseHandle(held);
  EXPECT_EQ(std::string(out), "Error 0x8013\r\n8013 32 " + gbk(target));
  EXPECT_EQ(read_all(target), "");  // untouched
  EXPECT_EQ(read_all(out_ + L"big.txt").size(), 800000u);
  // A buffer too small for the file's line keeps the result line alone.
  CloseHandle(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char small[20];
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"plain.7z", "").c_str(), small, sizeof small), 0x8013);
  CloseHandle(held);
  EXPECT_STREQ(small, "Error 0x8013");
}

TEST_F(Dll, ReplacesAReadOnlyFile) {
  CreateDirectoryW(out_.c_str(), nullptr);
  CreateDirectoryW((out_ + L"sub").c_str(), nullptr);
  std::wstring target = out_ + L"sub\\small.txt";
  HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(h, "old", 3, &n, nullptr);
  CloseHandle(h);
  ASSERT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(seven_zip(nullptr, command(data_dir() + L"plain.7z", "").c_str(), nullptr, 0), 0);
  EXPECT_EQ(read_all(target), "small file\n");
}

// A stream of independent blocks is decoded on the machine's threads (or on the number the
// command names), yet the files and every callback, on the caller's thread, are those of one
// thread. While the engine waits for its threads it repeats the last report unchanged (so the
// caller's window keeps answering); such repeats are not counted as different progress.
TEST_F(Dll, BlocksDecodedOnThreadsGiveTheSameFilesAndCallbacks) {
  ASSERT_TRUE(set_owner(nullptr, record_progress));
  std::vector<std::vector<std::string>> seen;
  for (const char* threads : {" -mmt1", "", " -mmt4"}) {
    remove_tree(out_);
    g_calls.clear();
    ASSERT_EQ(seven_zip(nullptr, (command(data_dir() + L"blocks.7z", "") + threads).c_str(), nullptr, 0), 0) << threads;
    for (const wchar_t* rel : {L"big.txt", L"sub\\small.txt", L"中文目录\\说明.txt"})
      EXPECT_EQ(read_all(out_ + rel), read_all(data_dir() + L"src\\" + rel)) << threads << gbk(rel);
    std::vector<std::string> calls;
    for (const auto& c : g_calls) {
      EXPECT_EQ(c.thread, GetCurrentThreadId());
      std::string call = std::to_string(c.state) + " " + std::to_string(c.size) + " " + std::to_string(c.written) + " " + c.dest;
      if (calls.empty() || calls.back() != call) calls.push_back(call);
    }
    seen.push_back(calls);
  }
  EXPECT_GT(seen[0].size(), 5u);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_TRUE(kill_owner(nullptr));
}

// The threads of this process.
std::vector<DWORD> process_threads() {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(t.th32ThreadID);
  CloseHandle(snap);
  return ids;
}

// Holds the threads a call started (those not in `before`) until released: so a decoder's next
// block cannot come, however fast the machine.
class HeldThreads {
 public:
  void remember_existing() { before_ = process_threads(); }
  void hold_new() {
    for (DWORD id : process_threads()) {
      if (id == GetCurrentThreadId() || std::find(before_.begin(), before_.end(), id) != before_.end()) continue;
      if (HANDLE h = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id)) {
        if (SuspendThread(h) != static_cast<DWORD>(-1)) held_.push_back(h);
        else CloseHandle(h);
      }
    }
  }
  // Once only, from the callback or from the watchdog, whichever comes first.
  void release() {
    if (InterlockedExchange(&released_, 1) != 0) return;
    for (HANDLE h : held_) {
      ResumeThread(h);
      CloseHandle(h);
    }
  }
  std::size_t held() const { return held_.size(); }

 private:
  std::vector<DWORD> before_;
  std::vector<HANDLE> held_;
  LONG released_ = 0;
};
HeldThreads g_held;
bool g_repeat_seen = false;

// While the engine waits for a block, it repeats the begun file's report unchanged, so the
// caller's window keeps answering; and the caller can cancel there. waits.7z holds a.txt in the
// first block of 1 MiB and b.txt in the six after it: at b.txt's begin the callback holds the
// decoder's threads, so the engine must wait for b.txt's later blocks whatever the machine's
// speed. At the first repeat the callback lets them go and cancels. Without the keep-alive no
// call comes while the engine waits; a watchdog then lets the threads go after 10 s and the
// extraction runs to its end.
TEST_F(Dll, WaitingForABlockKeepsCallingBackAndCanBeCancelled) {
  struct Cancel {
    static BOOL CALLBACK at_a_repeat(HWND h, UINT m, UINT state, LPVOID info) {
      const std::size_t before = g_calls.size();
      record_progress(h, m, state, info);
      const Call& c = g_calls.back();
      if (!c.dest.ends_with("b.txt")) return TRUE;  // a.txt's block may be waited for too, on a slow machine
      if (state == 0) g_held.hold_new();
      // A real report has written more than the one before it.
      if (state == 1 && g_calls[before - 1].dest == c.dest && g_calls[before - 1].written == c.written) {
        g_repeat_seen = true;
        g_held.release();
        return FALSE;
      }
      return TRUE;
    }
    static DWORD WINAPI watchdog(LPVOID done) {
      WaitForSingleObject(static_cast<HANDLE>(done), 10000);
      g_held.release();
      return 0;
    }
  };
  g_held = HeldThreads();
  g_repeat_seen = false;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE watchdog = CreateThread(nullptr, 0, Cancel::watchdog, done, 0, nullptr);
  ASSERT_TRUE(done && watchdog);
  g_held.remember_existing();
  ASSERT_TRUE(set_owner(nullptr, Cancel::at_a_repeat));
  const int result = seven_zip(nullptr, (command(data_dir() + L"waits.7z", "") + " -mmt2").c_str(), nullptr, 0);
  SetEvent(done);
  WaitForSingleObject(watchdog, INFINITE);
  CloseHandle(watchdog);
  CloseHandle(done);
  EXPECT_TRUE(kill_owner(nullptr));
  EXPECT_GT(g_held.held(), 0u);  // the decoder runs on threads of its own
  EXPECT_TRUE(g_repeat_seen);
  EXPECT_EQ(result, 0x8020);
  EXPECT_TRUE(read_all(out_ + L"a.txt") == read_all(data_dir() + L"waits\\a.txt"));  // whole, before the wait
  EXPECT_TRUE(read_all(out_ + L"b.txt") == "<missing>");  // the begun file is removed
}

}  // namespace
