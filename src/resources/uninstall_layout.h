// The uninstall window: its controls (names, kinds, places, designed texts) and every text the
// uninstaller shows. Every name and text of this window is written here once.
#pragma once

#include <span>
#include <string_view>

#include "platform/form.h"

namespace qvx::uninstall {

// Controls
inline constexpr std::string_view kWindow = "卸载窗口";
inline constexpr std::string_view kHeader = "外形框1";
inline constexpr std::string_view kTitle = "标签1";
inline constexpr std::string_view kSubtitle = "标签2";
inline constexpr std::string_view kHeaderPicture = "图片框1";
inline constexpr std::string_view kWelcome = "标签4";
inline constexpr std::string_view kDirectoryLabel = "标签3";
inline constexpr std::string_view kDirectoryEdit = "编辑框1";
inline constexpr std::string_view kStatusLabel = "标签5";
inline constexpr std::string_view kProgressBar = "进度条1";
inline constexpr std::string_view kStatusList = "列表框2";
inline constexpr std::string_view kCompanyLine = "编辑框2";
inline constexpr std::string_view kUninstallButton = "卸载按钮";
inline constexpr std::string_view kCancelButton = "取消按钮";

// Where the window stands on the screen (96-DPI pixels from the work area's corner).
inline constexpr int kWindowLeft = 50;
inline constexpr int kWindowTop = 50;

// The callback window's title: this prefix, then the query function's address in decimal.
inline constexpr std::string_view kCallbackTitlePrefix = "备用的传递消息x_";

// Texts of the second start, around P = product name immediately followed by the version.
inline constexpr std::string_view kCaptionEnd = " 卸载向导";
inline constexpr std::string_view kTitleStart = "卸载 “";
inline constexpr std::string_view kTitleEnd = "”";
inline constexpr std::string_view kSubtitleStart = "从你的计算机卸载 “";
inline constexpr std::string_view kSubtitleEnd = "”";
inline constexpr std::string_view kWelcomeStart = "这个向导将从你的计算机卸载“";
inline constexpr std::string_view kWelcomeEnd = "”。 单击 [卸载] 开始解除安装程序。";
// Follows the company's name on the company line: forty em dashes.
#define QVX_UNINSTALL_COMPANY_RULE "————————————————————————————————————————"
inline constexpr std::string_view kCompanyRule = QVX_UNINSTALL_COMPANY_RULE;

// Texts of the window's running and finished states (the procedure's own lines are its own).
inline constexpr std::string_view kRunningTitle = "正在卸载…";
inline constexpr std::string_view kRunningSubtitleEnd = "正在卸载，请稍候…";
inline constexpr std::string_view kFinishedTitle = "已完成卸载！";
inline constexpr std::string_view kFinishedSubtitleEnd = "已完成卸载，请点完成按钮~";
inline constexpr std::string_view kUninstallCaption = "卸载";
inline constexpr std::string_view kFinishCaption = "完成";

// Shown instead of uninstalling when uninst.ini names no usable product: every path built from
// the name would name a folder shared with everything else.
inline constexpr std::string_view kDamagedRecordMessage =
    "卸载记录已损坏（uninst.ini 中没有有效的软件名称）。\r\n\r\n为安全起见，卸载程序不会删除任何文件。";
inline constexpr std::string_view kDamagedRecordCaption = "卸载程序";

// The table itself: the window first, then every control after its parent. Earlier rows lie
// above later rows of the same parent and come first in the Tab order.
std::span<const ControlSpec> layout();

}  // namespace qvx::uninstall
