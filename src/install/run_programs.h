// Programs run after installation, and the command launcher shared with the uninstaller.
#pragma once

#include <string_view>

#include "core/setup_state.h"

namespace qvx {

// The section of uninst.ini that holds the commands to run at uninstall, and its keys; the
// numbered keys carry the 1-based entry number in decimal ("是否外部运行" + "1").
inline constexpr std::string_view kUninstallRunSection = "卸载时运行命令";
inline constexpr std::string_view kRunCountKey = "欲运行的次数";
inline constexpr std::string_view kRunExternalKey = "是否外部运行";
inline constexpr std::string_view kRunFileKey = "参数运行文件名";
inline constexpr std::string_view kRunHiddenKey = "是否隐藏窗口";
inline constexpr std::string_view kRunWaitKey = "是否等待返回";

// Starts the configured programs in order, then stores the uninstall-time commands into
// uninst.ini when that file exists.
void run_programs(SetupState& s);

// Splits the command line into program and arguments; an absolute program path goes to the
// shell (documents open with their application), anything else is started as a process from
// the full path find_program gives (never from the setup's own or the current folder).
void launch_command(const Text& command_line, bool wait, bool hidden);

}  // namespace qvx
