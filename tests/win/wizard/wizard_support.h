// Helpers for the wizard tests: a configuration directory written by the test, a wizard made
// from it with the outside parts replaced by recorders, and a thread that answers the modal
// dialogs the wizard shows (message boxes, the password box, the folder browser).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "install/dll_calls.h"
#include "platform/files.h"
#include "platform/process_end.h"
#include "platform/text_convert.h"
#include "resources/wizard_layout.h"
#include "test_dirs.h"
#include "wizard/wizard.h"

namespace qvx::test {

// Processes window messages of this thread for a while (timers, posted messages).
inline void pump_for(int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (static_cast<int>(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

inline BOOL CALLBACK add_window_below(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

// Every window below parent (its children, theirs ...), in the order EnumChildWindows gives.
inline std::vector<HWND> windows_below(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, add_window_below, reinterpret_cast<LPARAM>(&out));
  return out;
}

struct SeenDialog {
  Text caption;
  Text text;            // the texts of its static controls, one per line
  bool masked = false;  // it had a password edit box
};

// Answers the modal dialogs of this process in order, from a thread of its own: each answer
// optionally types a text into the dialog's edit box and presses a button.
class DialogAnswerer {
 public:
  struct Answer {
    int button;
    Text typed = {};  // typed into the dialog's edit box when not empty
    // Polled (up to five seconds) before the answer is given, for dialogs that fill themselves
    // after they appear.
    std::function<bool(HWND dialog)> ready = nullptr;
  };

  explicit DialogAnswerer(std::vector<Answer> answers) : answers_(std::move(answers)) {
    thread_ = std::thread([this] { run(); });
  }
  ~DialogAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::vector<SeenDialog> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  static BOOL CALLBACK collect_dialog(HWND hwnd, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && lstrcmpW(cls, L"#32770") == 0) {
      reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    }
    return TRUE;
  }
  static Text text_of(HWND hwnd) {
    wchar_t buffer[2048] = {};
    GetWindowTextW(hwnd, buffer, 2048);
    return narrow(buffer);
  }

  void run() {
    std::size_t next = 0;
    std::set<HWND> handled;
    const DWORD give_up = GetTickCount() + 30000;
    while (!stop_ && next < answers_.size() && static_cast<int>(give_up - GetTickCount()) > 0) {
      std::vector<HWND> dialogs;
      EnumWindows(collect_dialog, reinterpret_cast<LPARAM>(&dialogs));
      for (HWND dialog : dialogs) {
        if (handled.count(dialog) || next >= answers_.size()) continue;
        handled.insert(dialog);
        // Give the dialog time to finish its initialisation (selection, focus).
        Sleep(150);
        SeenDialog seen;
        seen.caption = text_of(dialog);
        const std::vector<HWND> children = windows_below(dialog);
        HWND edit = nullptr;
        for (HWND child : children) {
          wchar_t cls[64] = {};
          GetClassNameW(child, cls, 64);
          if (lstrcmpiW(cls, L"Static") == 0) {
            Text t = text_of(child);
            if (!t.empty()) seen.text += (seen.text.empty() ? "" : "\n") + t;
          } else if (lstrcmpiW(cls, L"Edit") == 0 && !edit) {
            edit = child;
            seen.masked = (GetWindowLongW(child, GWL_STYLE) & ES_PASSWORD) != 0;
          }
        }
        const Answer& answer = answers_[next++];
        for (int i = 0; answer.ready && i < 100 && !answer.ready(dialog); ++i) Sleep(50);
        if (!answer.typed.empty() && edit) SetWindowTextW(edit, widen(answer.typed).c_str());
        // Recorded before the click: the click lets the test go on, and it may ask what was seen
        // before this thread runs again.
        {
          std::lock_guard<std::mutex> lock(mutex_);
          seen_.push_back(seen);
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer.button)));
      }
      Sleep(20);
    }
  }

  std::vector<Answer> answers_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SeenDialog> seen_;
};

// Starts answering the dialogs that come next (see DialogAnswerer).
inline std::unique_ptr<DialogAnswerer> answer_dialogs(std::vector<DialogAnswerer::Answer> answers) {
  return std::make_unique<DialogAnswerer>(std::move(answers));
}

// A wizard made from a configuration directory that the test writes. The outside parts are
// recorders: notices are kept (and answered by `answer` when set), installations counted, and
// the process is not ended but its exit code recorded.
class WizardRun {
 public:
  explicit WizardRun(std::string_view name) : dir_(name) {
    state.config_dir = dir_.path() + "\\";
    state.start_mode = StartMode::setup;
    set_process_end_handler([this](int code) { exit_codes.push_back(code); });
  }
  ~WizardRun() {
    wizard.reset();
    set_process_end_handler(nullptr);
  }

  // Writes a configuration file (GBK bytes: the tests' narrow literals are GBK).
  void file(std::string_view name, std::string_view bytes) {
    ASSERT_TRUE(write_file(dir_ / name, bytes)) << name;
  }
  const ScratchDir& dir() const { return dir_; }

  void create() {
    WizardServices services;
    if (real_dlls) {
      services.startup_dll_calls = startup_dll_calls;
    } else if (during_creation) {
      services.startup_dll_calls = [this](SetupState&) { during_creation(); };
    }
    services.notify_dlls = [this](SetupState& s, std::string_view notice) {
      notices.emplace_back(notice);
      if (real_dlls) return notify_dlls(s, notice);
      return answer ? answer(notice) : std::vector<std::int32_t>{};
    };
    services.call_with_15_slots = [this](std::uintptr_t routine, const std::array<std::uintptr_t, 15>& slots) {
      hook_calls.emplace_back(routine, slots);
      return real_dlls ? call_with_15_slots(routine, slots) : std::intptr_t{0};
    };
    services.install = [this](SetupState& s) {
      ++installs;
      if (install_with) install_with(s);
    };
    if (claim) services.claim_single_instance = claim;
    wizard = std::make_unique<Wizard>(state, services);
    ASSERT_TRUE(wizard->create());
  }

  Control operator[](std::string_view name) { return wizard->form()[name]; }
  int page() { return wizard->current_position(); }
  HWND window_handle() { return wizard->window(); }
  // Presses a button as a user would (the click reaches the wizard through its window).
  void press(std::string_view button) { SendMessageW((*this)[button].hwnd(), BM_CLICK, 0, 0); }

  SetupState state;
  // The package DLLs of the configuration are loaded, called and told about the events for
  // real (notices are still recorded).
  bool real_dlls = false;
  // Otherwise this runs where the package DLLs would be called, as a host would act.
  std::function<void()> during_creation;
  std::unique_ptr<Wizard> wizard;
  std::function<std::vector<std::int32_t>(std::string_view)> answer;
  std::function<void(SetupState&)> install_with;  // the installation itself, when the test wants one
  std::function<bool(const Text&)> claim;          // the single-instance claim, when the test wants one
  std::vector<Text> notices;
  std::vector<std::pair<std::uintptr_t, std::array<std::uintptr_t, 15>>> hook_calls;
  std::vector<int> exit_codes;
  int installs = 0;

 private:
  ScratchDir dir_;
};

}  // namespace qvx::test
