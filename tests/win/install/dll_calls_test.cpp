// Package DLLs built in this tree, configured as a setup package carries them, loaded and called
// in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/compressed_data.h"
#include "core/dll_args.h"
#include "core/md5_text.h"
#include "install/dll_calls.h"
#include "platform/files.h"
#include "platform/text_convert.h"
#include "probe_record.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using test::ScratchDir;

Bytes dll_image(const char* name) { return read_file(exe_dir() + "\\" + name); }

struct Configured {
  int moment;
  Text export_name;
  Text arguments;  // encoded
  Bytes image;
};

// Writes QVXDLL.db (compressed) and QVXDLL_s.ini into the configuration directory.
void configure(const Text& config_dir, const std::vector<Configured>& calls) {
  Bytes db, ini;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (i > 0) {
      db += kDllPieceMarker;
      ini += kDllPieceMarker;
    }
    const Configured& c = calls[i];
    ini += "DLLmd" + dec(c.moment) + "DLLmd_end" + "DLLname" + c.export_name + "DLLname_end" +
           "DLLparam" + c.arguments + "DLLparam_end";
    db += "DLLmd" + dec(c.moment) + "DLLmd_endDLLparam_end" + c.image;
  }
  ASSERT_TRUE(write_file(config_dir + "QVXDLL.db", compress_data(db)));
  ASSERT_TRUE(write_file(config_dir + "QVXDLL_s.ini", ini));
}

template <typename Fn>
Fn export_of(const SetupState& s, std::size_t loaded_index, const char* name) {
  const Text& entry = s.loaded_dlls.at(loaded_index);
  const auto handle = std::strtoull(entry.substr(entry.rfind("，") + 2).c_str(), nullptr, 10);
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name)));
}

const ProbeRecord& probe(const SetupState& s, int convention) {
  return *export_of<ProbeRecordFn>(s, 0, "probe_record")(convention);
}

// One test: DLLs stay loaded for the life of the process, as they do in the program, so the
// steps build on each other.
TEST(DllCalls, WizardCallsThenNoticesThenTheUninstallerMoment) {
  ScratchDir config("qvx_dll_config");
  const Bytes probe_image = dll_image("qvx_probe_test.dll");
  const Bytes notice_image = dll_image("qvx_notice_test.dll");
  ASSERT_FALSE(probe_image.empty());
  ASSERT_FALSE(notice_image.empty());
  const Text mixed =
      "数$参数，整数型$参数，7\r\nDLL标记$文$参数，文本型$参数，中文参数\r\nDLL标记$"
      "字$参数，字节集$参数，\x01\x02\x03\x04\r\nDLL标记$"
      "$参数，整数型$参数，-5\r\nDLL标记$$参数，整数型$参数，100";
  configure(config.path() + "\\", {
      {0, "probe_stdcall", mixed, probe_image},
      // the same image again: loaded once, the second export called in the same module
      {0, "probe_cdecl", "$参数，整数型$参数，-5", probe_image},
      {0, "notice_start", "$参数，整数型$参数，21", notice_image},
      {1, "probe_stdcall", "$参数，整数型$参数，99", probe_image},  // the uninstaller's moment
  });

  SetupState s;
  s.config_dir = config.path() + "\\";
  s.start_mode = StartMode::setup;
  startup_dll_calls(s);

  // Loaded once each, in load order, by full path under the run's DLL folder and MD5 name.
  ASSERT_EQ(s.loaded_dlls.size(), 2u);
  const Text folder = dll_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.find(temp_dir() + "qvx_dll\\"), 0u) << folder;
  const Text probe_path = folder + "\\" + md5_text(probe_image) + ".dll";
  const Text notice_path = folder + "\\" + md5_text(notice_image) + ".dll";
  HMODULE probe_module = GetModuleHandleW(widen(probe_path).c_str());
  ASSERT_NE(probe_module, nullptr);
  EXPECT_EQ(s.loaded_dlls[0], probe_path + "，" + dec(reinterpret_cast<std::uintptr_t>(probe_module)));
  EXPECT_TRUE(s.loaded_dlls[1].starts_with(notice_path + "，"));
  EXPECT_EQ(read_file(probe_path), probe_image);

  const ProbeRecord& by_stdcall = probe(s, 1);
  EXPECT_EQ(by_stdcall.calls, 1);  // the uninstaller's piece was skipped
  EXPECT_EQ(by_stdcall.number, 7);
  EXPECT_STREQ(by_stdcall.text, "中文参数");
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(by_stdcall.bytes), 4), "\x01\x02\x03\x04");
  EXPECT_EQ(by_stdcall.second, -5);
  EXPECT_EQ(by_stdcall.third, 100);

  // One integer -5: slot 1 is -5, the others 0 (no text, no bytes).
  const ProbeRecord& by_cdecl = probe(s, 2);
  EXPECT_EQ(by_cdecl.calls, 1);
  EXPECT_EQ(by_cdecl.number, -5);
  EXPECT_TRUE(by_cdecl.text_was_null);
  EXPECT_TRUE(by_cdecl.bytes_was_null);
  EXPECT_EQ(by_cdecl.second, 0);
  EXPECT_EQ(by_cdecl.third, 0);

  // Notices: the probe has no vapo_msg and answers -1; the notice DLL vetoes Back and Next.
  const auto* log = export_of<const int* (*)()>(s, 1, "notice_log")();
  std::vector<std::int32_t> answers = notify_dlls(s, notice::navigate(3, 1));
  EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, 1}));
  EXPECT_TRUE(any_veto(answers));
  EXPECT_EQ(log[1], 1002);
  EXPECT_EQ(log[2], 3);
  EXPECT_EQ(log[3], 1);
  answers = notify_dlls(s, "，整数型，1003……，整数型，0");
  EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, 0}));
  EXPECT_FALSE(any_veto(answers));
  EXPECT_EQ(log[1], 1003);
  EXPECT_EQ(log[2], 0);
  EXPECT_EQ(notify_dlls(s, notice::exit_answered(true)), (std::vector<std::int32_t>{-1, 1}));
  EXPECT_EQ(log[0], 3);

  // The export's result is the call's result; a missing export or module gives -1.
  const auto notice_module = std::strtoull(s.loaded_dlls[1].substr(notice_path.size() + 2).c_str(), nullptr, 10);
  EXPECT_EQ(call_dll_function(s, {}, "notice_start", "$参数，整数型$参数，21", notice_module), 42);
  EXPECT_EQ(call_dll_function(s, {}, "no_such_export", "", notice_module), -1);
  EXPECT_EQ(call_dll_function(s, {}, "vapo_msg", "", 0), -1);
  // The program sets OLE up only when something needs it; a package DLL may use COM without
  // setting it up itself, so it is there before the first DLL is loaded.
  EXPECT_EQ(call_dll_function(s, {}, "probe_ole_ready", "", reinterpret_cast<std::uintptr_t>(probe_module)), 1);

  // The uninstall window's moment: only the piece marked 1 runs.
  SetupState u;
  u.config_dir = s.config_dir;
  u.start_mode = StartMode::uninstaller;
  startup_dll_calls(u);
  EXPECT_EQ(probe(s, 1).calls, 2);
  EXPECT_EQ(probe(s, 1).number, 99);
  EXPECT_EQ(probe(s, 2).calls, 1);
  ASSERT_EQ(u.loaded_dlls.size(), 1u);
  EXPECT_TRUE(u.loaded_dlls[0].starts_with(probe_path + "，"));
}

TEST(DllCalls, AnImageThatCannotLoadGivesUpAndFails) {
  SetupState s;
  const DWORD start = GetTickCount();
  EXPECT_EQ(call_dll_function(s, "MZ this is no DLL", "vapo_msg", "", 0), -1);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 1500u);  // it was retried for a while
  EXPECT_LT(took, 10000u);
  EXPECT_TRUE(s.loaded_dlls.empty());
  EXPECT_TRUE(notify_dlls(s, notice::install_finished()).empty());
}

TEST(DllCalls, NoConfigurationCallsNothing) {
  ScratchDir config("qvx_dll_none");
  SetupState s;
  s.config_dir = config.path() + "\\";
  s.start_mode = StartMode::setup;
  startup_dll_calls(s);
  ASSERT_TRUE(write_file(config / "QVXDLL.db", "not compressed data"));
  startup_dll_calls(s);
  EXPECT_TRUE(s.loaded_dlls.empty());
  EXPECT_TRUE(notify_dlls(s, notice::install_finished()).empty());
}

// The stack stays balanced whether the routine removes its arguments or leaves them; on i686 a
// wrong stack pointer after either call would corrupt these locals or crash on return.
TEST(CallWith15Slots, StdcallAndCdeclExportsBothReturnCleanly) {
  unique_hmodule module(LoadLibraryExW(widen(exe_dir() + "\\qvx_probe_test.dll").c_str(), nullptr, 0));
  ASSERT_TRUE(module);
  const auto by_stdcall = reinterpret_cast<std::uintptr_t>(GetProcAddress(module.get(), "probe_stdcall"));
  const auto by_cdecl = reinterpret_cast<std::uintptr_t>(GetProcAddress(module.get(), "probe_cdecl"));
  ASSERT_NE(by_stdcall, 0u);
  ASSERT_NE(by_cdecl, 0u);
  volatile int guard_before = 0x5A5A5A5A;
  std::array<std::uintptr_t, 15> slots{};
  slots[0] = 1;
  slots[3] = 20;
  slots[4] = 300;
  for (int round = 0; round < 1000; ++round) {
    ASSERT_EQ(static_cast<std::int32_t>(call_with_15_slots(by_stdcall, slots)), 321);
    ASSERT_EQ(static_cast<std::int32_t>(call_with_15_slots(by_cdecl, slots)), 321);
  }
  volatile int guard_after = 0x3C3C3C3C;
  EXPECT_EQ(guard_before, 0x5A5A5A5A);
  EXPECT_EQ(guard_after, 0x3C3C3C3C);
}

}  // namespace
}  // namespace qvx
