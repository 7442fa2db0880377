#include "resources/uninstall_layout.h"

#include <array>

namespace qvx::uninstall {
namespace {

constexpr std::string_view kDesignedTitle = "卸载 “Zorv软件版本”";
constexpr std::string_view kDesignedSubtitle = "从你的计算机卸载 “Zorv软件版本”";
constexpr std::string_view kDesignedWelcome = "这个向导将从你的计算机卸载“Zorv软件版本”。 单击 [卸载] 开始解除安装程序。";
constexpr std::string_view kDesignedCompanyLine = "Zorv公司版权所有" QVX_UNINSTALL_COMPANY_RULE;

constexpr int kNoPage = -1;

const auto kLayout = std::to_array<ControlSpec>({
    {kWindow, Kind::window, "", kNoPage, {kWindowLeft, kWindowTop, 507, 360}, "卸载向导", kPlain},
    // The header strip. The subtitle row comes first: the title's box reaches into the
    // subtitle's first line.
    {kHeader, Kind::frame, kWindow, kNoPage, {0, 0, 501, 53}, "", kWhite},
    {kSubtitle, Kind::label, kHeader, kNoPage, {28, 23, 316, 24}, kDesignedSubtitle, kPlain},
    {kTitle, Kind::label, kHeader, kNoPage, {15, 7, 241, 21}, kDesignedTitle, kBold},
    {kHeaderPicture, Kind::picture, kHeader, kNoPage, {355, 0, 147, 53}, "", kPlain},
    // Before the uninstall: the welcome text and the install directory.
    {kWelcome, Kind::label, kWindow, kNoPage, {34, 56, 430, 32}, kDesignedWelcome, kPlain},
    {kDirectoryLabel, Kind::label, kWindow, kNoPage, {24, 104, 96, 24}, "卸载目录:", kPlain},
    {kDirectoryEdit, Kind::edit, kWindow, kNoPage, {125, 106, 352, 18}, "", kReadOnly | kBorder},
    // While and after uninstalling, in the same area.
    {kStatusLabel, Kind::label, kWindow, kNoPage, {24, 53, 456, 24}, "", kHidden},
    {kProgressBar, Kind::progress, kWindow, kNoPage, {24, 80, 456, 16}, "", kHidden},
    {kStatusList, Kind::list, kWindow, kNoPage, {24, 105, 456, 160}, "", kHidden | kBorder},
    {kCompanyLine, Kind::edit, kWindow, kNoPage, {12, 272, 476, 19}, kDesignedCompanyLine, kBranding},
    {kUninstallButton, Kind::button, kWindow, kNoPage, {320, 300, 80, 22}, kUninstallCaption, kPlain},
    {kCancelButton, Kind::button, kWindow, kNoPage, {407, 300, 80, 22}, "取消", kPlain},
});

}  // namespace

std::span<const ControlSpec> layout() { return kLayout; }

}  // namespace qvx::uninstall
