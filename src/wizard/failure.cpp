// What the wizard shows when the package cannot be installed or the payload could not be.
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process_end.h"
#include "platform/run_log.h"
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {

namespace {

// The box text and the log line for what stopped the start.
struct StartFailureText {
  // The struct owns no text: both views must refer to constants that outlive it.
  std::string_view message;
  std::string_view log;
};

StartFailureText start_failure_text(StartFailure cause) {
  // There is no default case. The damaged cause, and any value outside the list, reaches the
  // return below, so a text is always given.
  switch (cause) {
    case StartFailure::no_space: return {wizard::kNoSpaceMessage, "临时文件夹磁盘空间不足"};
    case StartFailure::access_denied: return {wizard::kAccessDeniedMessage, "无法写入临时文件夹（拒绝访问）"};
    case StartFailure::in_use: return {wizard::kInUseMessage, "临时文件被其他程序占用"};
    case StartFailure::temp_unwritable: return {wizard::kTempUnwritableMessage, "无法写入临时文件夹"};
    case StartFailure::archiver_unavailable: return {wizard::kArchiverUnavailableMessage, "无法加载解压组件 7-zip32.dll"};
    case StartFailure::key_mismatch: return {wizard::kKeyMismatchMessage, "安装包的配置与此安装程序的密钥不匹配"};
    case StartFailure::damaged: break;
  }
  return {wizard::kDamagedPackageMessage, "安装包已损坏或不完整"};
}

}  // namespace

void Wizard::end_damaged_package() {
  const StartFailureText text = start_failure_text(state_.start_failure);
  // Logged before the background test, since a background run shows no box and has just the log
  // and the exit code to report with.
  log_failure(Text(text.log) + ": " + exe_path(), state_.start_failure_system_error);
  if (!state_.background()) {
    Text message(text.message);
    // The system's own explanation is added only for a nonzero code and a cause other than damage.
    // Access denied with code 5 gets it after a blank line; a damaged package with code 5 does
    // not, though the log call still receives the code.
    if (state_.start_failure != StartFailure::damaged && state_.start_failure_system_error) {
      message += "\r\n\r\n" + system_error_text(state_.start_failure_system_error);
    }
    // The box has no owner, so it does not depend on the wizard's window.
    message_box(nullptr, message, wizard::kSetupCaption, MB_OK | MB_ICONERROR);
  }
  // The service may be unset, hence the test. It has to run before end_process, after which
  // nothing more can be cleaned up.
  if (services_.cleanup_temporary_files) services_.cleanup_temporary_files(state_, false);
  end_process(kExitFailed);
}

void Wizard::end_already_running() {
  log_failure("“" + state_.product_name + "”的另一个安装程序正在运行");
  if (!state_.background()) {
    message_box(nullptr,
                Text(wizard::kAlreadyRunningStart) + state_.product_name + Text(wizard::kAlreadyRunningEnd),
                wizard::kSetupCaption, MB_OK | MB_ICONWARNING);
  }
  if (services_.cleanup_temporary_files) services_.cleanup_temporary_files(state_, false);
  end_process(kExitAlreadyRunning);
}

void Wizard::show_installation_failure(std::string_view reason) {
  show_failure(wizard::kFailureMessageStart, reason);
}

void Wizard::show_uninstaller_failure(std::string_view reason) {
  show_failure(wizard::kUninstallerFailureMessageStart, reason);
}

// Unlike the two functions that end the process, this one returns to its caller and turns the
// finished page into the failure report.
void Wizard::show_failure(std::string_view start, std::string_view reason) {
  // Set before the box opens, because messages are still dispatched while a modal box is up and
  // their handlers should already see the failure.
  installation_failed_ = true;
  if (!state_.background() && IsWindowVisible(window())) {
    message_box(window(), Text(start) + Text(reason), form_.root().text(), MB_OK | MB_ICONERROR);
  }
  form_[wizard::kFinishedTitle].set_text(wizard::kFailureTitle);
  form_[wizard::kFinishedBody].set_text(wizard::kFailureFinishedBody);
  // Nothing to run: the program may not be there.
  for (const auto& box : state_.finish_option_boxes) {
    const Control option = form_.control(static_cast<int>(box.second));
    // Unticked as well as hidden: a hidden check box keeps its tick, and code that reads it later
    // would still find the option chosen.
    option.set_checked(false);
    option.set_visible(false);
  }
}

}  // namespace qvx
