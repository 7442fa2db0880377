#include "uninstall/uninstall_window.h"

#include <cstring>
#include <memory>

#include "core/dll_args.h"
#include "core/ini.h"
#include "install/dll_calls.h"
#include "install/progress.h"
#include "platform/dialogs.h"
#include "platform/dpi.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/process_end.h"
#include "platform/registry.h"
#include "platform/text_convert.h"
#include "resources/uninstall_layout.h"
#include "uninstall/uninstall_record.h"
#include "uninstall/uninstaller_copy.h"

namespace qvx {
namespace {

namespace u = uninstall;

UninstallWindow* g_window = nullptr;

}  // namespace

UninstallWindow* running_uninstall_window() { return g_window; }

std::intptr_t WINAPI uninstall_query(std::intptr_t code, std::intptr_t parameter, std::intptr_t /*reserved*/) {
  if (!g_window) return 0;
  SetupState& s = g_window->state();
  if (code == kQueryUninstallInfo) return reinterpret_cast<std::intptr_t>(&s.uninstall_info);
  if (code == kQuerySetSkipList) {
    const char* text = reinterpret_cast<const char*>(parameter);
    s.uninstall_skip_list = split(text ? std::string_view(text) : std::string_view(), ",");
  }
  return 0;
}

UninstallWindow::UninstallWindow(SetupState& state) : state_(state) {
  if (!state_.uninstall_object) state_.uninstall_object.reset(new PictureObject);
  g_window = this;
}

UninstallWindow::~UninstallWindow() {
  if (g_window == this) {
    g_window = nullptr;
    set_progress_line_sink(nullptr);
  }
  // The picture object outlives the window; it must let go of its box.
  if (state_.uninstall_object) state_.uninstall_object->detach();
}

bool UninstallWindow::create(bool visible) {
  if (!form_.create(u::layout())) return false;
  SetupState& s = state_;

  // Where the layout puts it, in the work area of the window's screen.
  MONITORINFO mi{sizeof mi, {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(window(), MONITOR_DEFAULTTOPRIMARY), &mi);
  SetWindowPos(window(), nullptr, mi.rcWork.left + scale_to_dpi(u::kWindowLeft, form_.dpi()),
               mi.rcWork.top + scale_to_dpi(u::kWindowTop, form_.dpi()), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  form_[u::kUninstallButton].on().click = [this] { uninstall_clicked(); };
  form_[u::kCancelButton].on().click = [this] { cancel_clicked(); };
  form_.root().on().close_request = [this] { close_requested(); };
  form_[u::kUninstallButton].set_default(true);

  const Text title = Text(u::kCallbackTitlePrefix) +
                     dec(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&uninstall_query)));
  callback_ = CreateWindowExW(WS_EX_TRANSPARENT, L"Static", widen(title).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, -999, -999, 0, 0, window(), nullptr,
                              GetModuleHandleW(nullptr), nullptr);

  s.uninstall_args = s.command_args;
  if (s.uninstall_args.size() >= 2) s.uninstall_args[1] = normalise_path(s.uninstall_args[1]);
  form_[u::kDirectoryEdit].set_text(s.uninstall_args.empty() ? Text() : s.uninstall_args[0]);

  const Text dir = uninstall_directory(s);
  const Bytes record = dir.empty() ? Bytes() : read_file(dir + "\\uninst.ini");
  s.product_name = ini::get_value(record, kUninstallSection, "软件名称");
  // The copy works in the directory its first start made for it, the one it runs from (or the
  // one config_dir names when the caller chose it). Any other directory, as for a copy started
  // by hand from elsewhere, is not the uninstaller's: nothing is read from it or removed.
  const Text own = s.config_dir.empty() ? exe_dir() : s.config_dir.substr(0, s.config_dir.size() - 1);
  s.config_dir = is_uninstaller_temp_dir(own, s.product_name) ? own + "\\" : Text();
  s.product_version = ini::get_value(record, kUninstallSection, "软件版本");
  fill_texts();

  const Text key = product_key(s.product_name);
  const Text company = registry_get_text(HKEY_LOCAL_MACHINE, key, "banquan");
  s.uninstall_info.window = reinterpret_cast<std::uintptr_t>(window());
  s.uninstall_info.product_name = kept_text(s, s.product_name);
  s.uninstall_info.product_version = kept_text(s, s.product_version);
  s.uninstall_info.registry_text = kept_text(s, company);
  s.uninstall_info.install_dir = kept_text(s, dir);

  form_[u::kCompanyLine].set_text(company + Text(u::kCompanyRule));

  const Bytes picture = registry_get_binary(HKEY_LOCAL_MACHINE, key, "界面小图片");
  if (!picture.empty()) {
    s.uninstall_object->attach(form_[u::kHeaderPicture].hwnd());
    s.uninstall_object->set_image_bytes(picture);
  }

  set_progress_line_sink([this](std::string_view line) {
    form_[u::kStatusLabel].set_text(line);
    form_[u::kStatusList].list_add(line);
  });

  if (!s.config_dir.empty()) {
    // Package DLLs find the window's controls by walking the window tree.
    form_.create_all();
    startup_dll_calls(s);
  }

  if (visible) {
    form_.show(true);
    form_.activate();
    SetFocus(form_[u::kUninstallButton].hwnd());
  }
  return true;
}

void UninstallWindow::fill_texts() {
  const Text p = state_.product_name + state_.product_version;
  form_.root().set_text(p + Text(u::kCaptionEnd));
  form_[u::kTitle].set_text(Text(u::kTitleStart) + p + Text(u::kTitleEnd));
  form_[u::kSubtitle].set_text(Text(u::kSubtitleStart) + p + Text(u::kSubtitleEnd));
  form_[u::kWelcome].set_text(Text(u::kWelcomeStart) + p + Text(u::kWelcomeEnd));
}

void UninstallWindow::uninstall_clicked() {
  if (form_[u::kUninstallButton].text() == u::kFinishCaption) {
    remove_uninstaller_temp_dir(state_);
    end_process(0);
    return;
  }
  if (!running_) run_uninstall_here(false);
}

UninstallOutcome UninstallWindow::run_uninstall_here(bool quiet) {
  pump_messages();
  UninstallUi ui;
  ui.plain_item = [this](std::string_view text) { form_[u::kStatusList].list_append(text); };
  ui.set_progress = [this](int percent) { form_[u::kProgressBar].set_progress(percent); };
  ui.running = [this] { show_running_state(); };
  ui.finished = [this] { show_finished_state(); };
  running_ = true;
  const UninstallOutcome outcome = run_uninstall(state_, ui);
  running_ = false;
  if (outcome == UninstallOutcome::refused && !quiet) {
    message_box(window(), u::kDamagedRecordMessage, u::kDamagedRecordCaption, MB_OK | MB_ICONERROR);
  }
  return outcome;
}

void UninstallWindow::show_running_state() {
  // Leaving half-way would leave half a product behind: the window can neither be cancelled nor
  // closed until the uninstall has finished.
  form_[u::kUninstallButton].set_enabled(false);
  form_[u::kCancelButton].set_enabled(false);
  form_[u::kProgressBar].set_visible(true);
  form_[u::kWelcome].set_visible(false);
  form_[u::kDirectoryLabel].set_visible(false);
  form_[u::kStatusLabel].set_text("");
  form_[u::kStatusLabel].set_visible(true);
  form_[u::kDirectoryEdit].set_visible(false);
  form_[u::kStatusList].set_visible(true);
  form_[u::kTitle].set_text(u::kRunningTitle);
  form_[u::kSubtitle].set_text(state_.product_name + Text(u::kRunningSubtitleEnd));
}

void UninstallWindow::show_finished_state() {
  const Control list = form_[u::kStatusList];
  list.list_select(list.list_count() - 1);
  form_[u::kProgressBar].set_progress(100);
  const Control button = form_[u::kUninstallButton];
  button.set_enabled(true);
  // Nothing is left to interrupt: 取消 leaves the window as 完成 and the close box do.
  form_[u::kCancelButton].set_enabled(true);
  finished_ = true;
  form_[u::kTitle].set_text(u::kFinishedTitle);
  form_[u::kSubtitle].set_text(state_.product_name + Text(u::kFinishedSubtitleEnd));
  button.set_text(u::kFinishCaption);
  if (IsWindowVisible(window())) SetFocus(button.hwnd());
}

void UninstallWindow::cancel_clicked() {
  // Before the uninstall, 取消 leaves everything as it is, the copy's folder included.
  if (finished_) remove_uninstaller_temp_dir(state_);
  end_process(0);
}

void UninstallWindow::close_requested() {
  if (running_) return;
  remove_uninstaller_temp_dir(state_);
  end_process(0);
}

}  // namespace qvx
