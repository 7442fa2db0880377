// Moving between pages, the installation check, and the finished page.
#include <windows.h>

#include "core/dll_args.h"
#include "core/md5_text.h"
#include "install/dll_calls.h"
#include "platform/dialogs.h"
#include "platform/process_end.h"
#include "platform/run_log.h"
#include "platform/shell_open.h"
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {

void Wizard::navigate(int direction) {
  const int current = current_position();
  int target = 0;
  const int count = static_cast<int>(state_.page_shown.size());
  if (direction > 0) {
    for (int p = current + 1; p < count; ++p) {
      if (state_.page_shown[static_cast<std::size_t>(p)] != 0) {
        target = p;
        break;
      }
    }
  } else {
    for (int p = std::min(current, count) - 1; p >= 0; --p) {
      if (state_.page_shown[static_cast<std::size_t>(p)] != 0) {
        target = p;
        break;
      }
    }
  }
  if (any_veto(notify(notice::navigate(current, direction)))) return;
  switch_page(target);
}

void Wizard::switch_page(int target) {
  const Control back = form_[wizard::kBackButton];
  const Control next = form_[wizard::kNextButton];
  if (current_position() == position(kFinished)) {
    carry_out_finished_page();
    return;
  }
  bool known = false;
  for (const PageRecord& page : state_.page_table) known = known || page.tab_position == target;
  if (known) {
    back.set_visible(true);
    next.set_visible(true);
    back.set_text(wizard::kBackCaption);
    next.set_text(wizard::kNextCaption);
    back.set_enabled(true);
    next.set_enabled(true);
    next.set_default(true);
  }
  if (target == position(kWelcome)) back.set_visible(false);
  if (target == position(kLicence)) {
    next.set_default(false);
    next.set_text(wizard::kAcceptCaption);
  }
  if (target == position(kFolder)) next.set_text(wizard::kInstallCaption);
  if (target == position(kInstalling)) {
    back.set_enabled(false);
    next.set_enabled(false);
    if (!start_installation(std::nullopt)) {
      next.set_text(wizard::kInstallCaption);
      next.set_enabled(true);
      back.set_enabled(true);
      return;
    }
    target = position(kFinished);
  }
  if (target == position(kFinished)) next.set_enabled(true);
  form_[wizard::kPages].set_tab_current(target);
}

bool Wizard::start_installation(const std::optional<Text>& preset_password) {
  last_check_failure_ = CheckFailure::none;
  const Control path_edit = form_[wizard::kPathEdit];
  if (!path_edit.text_is_gbk()) {
    // The folder would be created under another name ("?" in place of the character) or not at
    // all; the user can still choose another name here, before anything is written.
    last_check_failure_ = CheckFailure::path_not_gbk;
    log_failure("安装路径含有无法使用的字符: " + path_edit.text());
    if (!state_.background()) {
      message_box(window(), wizard::kPathNotGbkMessage, form_.root().text(), MB_OK | MB_ICONERROR);
    }
    return false;
  }
  state_.install_dir = normalise_path(path_edit.text());
  if (state_.install_dir.empty()) {
    last_check_failure_ = CheckFailure::empty_path;
    log_failure("没有安装路径");
    // A background run has nobody to answer a box; its exit code says it.
    if (!state_.background()) {
      message_box(window(), wizard::kEmptyPathMessage, form_.root().text(), MB_OK | MB_ICONERROR);
    }
    return false;
  }
  if (state_.command_args.size() == 1 && state_.command_args[0] == "test") {
    // Test mode shows the pages and installs nothing.
    end_process(kExitInstalled);
    return false;
  }
  state_.install_password = state_.archive_password;
  if (!state_.password_digest.empty()) {
    Text password;
    if (preset_password) {
      password = *preset_password;
    } else if (std::optional<Text> typed =
                   input_box(window(), wizard::kPasswordPrompt, form_.root().text(), true)) {
      password = *typed;
    } else {
      last_check_failure_ = CheckFailure::password_cancelled;
    }
    if (md5_text(password) != state_.password_digest) {
      if (last_check_failure_ == CheckFailure::none) last_check_failure_ = CheckFailure::wrong_password;
      log_failure(last_check_failure_ == CheckFailure::password_cancelled ? "安装密码未输入" : "安装密码不正确");
      return false;
    }
    last_check_failure_ = CheckFailure::none;
    state_.install_password = password;
  }
  show_installing_picture();
  if (services_.install) services_.install(state_);
  installation_done_ = true;
  return true;
}

void Wizard::carry_out_finished_page() {
  for (std::size_t j = 0; j < state_.finish_option_boxes.size() && j < state_.finish_options.size(); ++j) {
    const auto box = reinterpret_cast<HWND>(state_.finish_option_boxes[j].first);
    if (SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) continue;
    const Text command =
        replace_all(state_.finish_options[j].command, wizard::kInstallDirPlaceholder, state_.install_dir.str());
    shell_open(command, state_.install_dir.str());
  }
  // Closing the page of a failed installation is no success for whoever started the run.
  end_process(installation_failed_ ? kExitFailed : kExitInstalled);
}

void Wizard::on_page_changed(int p) {
  if (p == position(kWelcome)) form_[wizard::kWelcomeFrame].set_visible(true);
  notify(notice::page_changed(p));
  if (state_.page_change_hook && services_.call_with_15_slots) {
    std::array<std::uintptr_t, 15> slots{};
    slots[0] = static_cast<std::uintptr_t>(p);
    services_.call_with_15_slots(state_.page_change_hook, slots);
  }
}

void Wizard::exit_question() {
  // A background run has no one to ask: a request to close it (a shutdown, an administrator's
  // tool) counts as a confirmed cancel, which package DLLs may still veto.
  if (state_.background()) {
    if (any_veto(notify(notice::exit_answered(true)))) return;
    log_line("安装已取消");
    end_process(kExitCancelled);
    return;
  }
  const Text question = Text(wizard::kExitQuestionStart) + state_.product_name + state_.product_version +
                        Text(wizard::kExitQuestionEnd);
  if (message_box(window(), question, form_.root().text(), MB_YESNO | MB_ICONWARNING) == IDYES) {
    if (any_veto(notify(notice::exit_answered(true)))) return;
    // Leaving the finished page is no cancel: whoever started the run learns the outcome of the
    // installation that did run.
    if (installation_done_) {
      end_process(installation_failed_ ? kExitFailed : kExitInstalled);
    } else {
      end_process(kExitCancelled);
    }
    return;
  }
  notify(notice::exit_answered(false));
}

}  // namespace qvx
