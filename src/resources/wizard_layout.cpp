/*
 * Holds the setup wizard's window as a table of controls, one row each, and hands it out through
 * layout(). A row gives the name, kind, parent's name, page index, box, text and style flags. Rows
 * refer to their parent by name, so a parent has to stand above its children, and the order also
 * decides which sibling lies on top. The long texts are constants placed before the table. They
 * carry sample product and company names that match the placeholder marks in the header.
 */
#include "resources/wizard_layout.h"

#include <array>

namespace qvx::wizard {
namespace {

// The line that follows the company name on the copyright lines and forms the separators: long
// enough to reach the end of the box in any font (the box cuts it).
#define QVX_RULE "────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────"

// The rule is a macro because only literals can be joined by writing them side by side, and both
// constants must come before the #undef. The text begins with the exact characters of
// kCompanyMark, so change the two together. The inner pages and the spare frame share this line.
constexpr std::string_view kCopyrightLine = "Zorv公司版权所有 " QVX_RULE;
// The same rule without a name, drawn in the etched labels near the bottom of the welcome and
// finished pages. Those boxes are 500 wide and 8 high.
constexpr std::string_view kSeparatorLine = QVX_RULE;
#undef QVX_RULE

// The adjacent pieces form one string, so lines break only at the written \r\n pairs and the
// second paragraph continues unbroken across two pieces. The product name inside is spelled
// exactly as kProductVersionMark; an edit that alters it here would no longer match that mark.
constexpr std::string_view kWelcomeBodyText =
    "这个向导将指引你完成“Zorv软件版本”的安装进程。\r\n\r\n"
    "在开始安装之前，建议先关闭其他所有应用程序。这将允许“安装程序”更新指定的系统文件，"
    "而不需要重新启动你的计算机。\r\n\r\n"
    "单击 [下一步(N)] 继续。";

// Page tab titles, one per line: six pages, the first four titled.
constexpr std::string_view kPageTitles = "欢迎使用\n自述界面\n选择组件\n浏览文件夹\n\n\n";

// Marks a row that is not itself a page of the tab control. It cannot be 0, because 0 is the index
// of the welcome page. The six frames directly under kPages use 0 to 5, and their contents use
// kNoPage since they belong to the frame.
constexpr int kNoPage = -1;

const auto kLayout = std::to_array<ControlSpec>({
    {kWindow, Kind::window, "", kNoPage, {0, 0, 503, 399}, kDesignedCaption, kPlain},
    // The buttons lie above the pages.
    {kBackButton, Kind::button, kWindow, kNoPage, {232, 301, 80, 22}, kBackCaption, kHidden},
    {kNextButton, Kind::button, kWindow, kNoPage, {321, 301, 80, 22}, kNextCaption, kPlain},
    {kCancelButton, Kind::button, kWindow, kNoPage, {407, 301, 80, 22}, "取消(&C)", kPlain},
    {kTimer, Kind::timer, kWindow, kNoPage, {}, "", kPlain},
    {kPages, Kind::tab, kWindow, kNoPage, {0, 0, 500, 366}, kPageTitles, kPlain},
    // Spare model controls: template pages are copied from them; the model itself stays hidden.
    // White, as the page headers that are copied from it.
    {kSpareFrame, Kind::frame, kWindow, kNoPage, {368, 328, 501, 90}, "", kHidden | kWhite},
    {kSpareCopyright, Kind::edit, kSpareFrame, kNoPage, {8, 56, 476, 19}, kCopyrightLine, kBranding},
    {kSpareSubtitle, Kind::label, kSpareFrame, kNoPage, {16, 23, 347, 24},
     "选择你想要安装“Zorv软件版本”的那些功能。", kPlain},
    {kSparePicture, Kind::picture, kSpareFrame, kNoPage, {363, 0, 134, 53}, "", kPlain},
    {kSpareTitle, Kind::label, kSpareFrame, kNoPage, {15, 5, 153, 23}, "备用的传递消息", kBold},

    // In the page headers the subtitle row comes first: the title's box reaches into the
    // subtitle's first line.

    // Welcome
    {kWelcomeFrame, Kind::frame, kPages, 0, {0, 0, 504, 344}, "", kPlain},
    {kWelcomeSeparator, Kind::label, kWelcomeFrame, kNoPage, {0, 284, 500, 8}, kSeparatorLine, kEtched},
    {kWelcomePicture, Kind::picture, kWelcomeFrame, kNoPage, {0, 0, 164, 288}, "", kPlain},
    {"外形框1", Kind::frame, kWelcomeFrame, kNoPage, {165, 0, 336, 289}, "", kWhite},
    {kWelcomeTitle, Kind::label, "外形框1", kNoPage, {17, 16, 287, 36}, "欢迎使用 Zorv软件 版本-安装向导", kTitle},
    {kWelcomeBody, Kind::label, "外形框1", kNoPage, {16, 69, 298, 165}, kWelcomeBodyText, kPlain},

    // Licence
    {kLicenceFrame, Kind::frame, kPages, 1, {0, 0, 503, 338}, "", kPlain},
    {"外形框6", Kind::frame, kLicenceFrame, kNoPage, {0, 0, 501, 53}, "", kWhite},
    {kLicenceSubtitle, Kind::label, "外形框6", kNoPage, {16, 23, 347, 24},
     "在安装“Zorv软件版本”之前，请阅读授权协议", kPlain},
    {kLicenceTitle, Kind::label, "外形框6", kNoPage, {15, 5, 80, 23}, "许可证协议", kBold},
    {kLicencePicture, Kind::picture, "外形框6", kNoPage, {363, 0, 134, 53}, "", kPlain},
    {"标签1", Kind::label, kLicenceFrame, kNoPage, {18, 64, 256, 24}, "按 [PgDn] 阅读“授权协议”的其余部分。", kPlain},
    {kLicenceText, Kind::edit, kLicenceFrame, kNoPage, {18, 96, 455, 134}, "",
     kMultiline | kReadOnly | kBorder | kWhite},
    {"标签6", Kind::label, kLicenceFrame, kNoPage, {18, 237, 456, 34},
     "如果你接受协议中的条款，单击 [我接受(I)] 继续安装。如果你选定 [取消(C)] ，安装程序将会关闭。"
     "必须接受协议才能安装本程序。",
     kPlain},
    {kCopyrightLicence, Kind::edit, kLicenceFrame, kNoPage, {12, 280, 476, 19}, kCopyrightLine, kBranding},

    // Components
    {kComponentsFrame, Kind::frame, kPages, 2, {0, 0, 503, 338}, "", kPlain},
    {"外形框3", Kind::frame, kComponentsFrame, kNoPage, {0, 0, 501, 53}, "", kWhite},
    {kComponentsSubtitle, Kind::label, "外形框3", kNoPage, {16, 23, 347, 24},
     "选择你想要安装“Zorv软件版本”的那些功能。", kPlain},
    {kComponentsTitle, Kind::label, "外形框3", kNoPage, {15, 5, 80, 23}, "选择组件", kBold},
    {kComponentsPicture, Kind::picture, "外形框3", kNoPage, {363, 0, 134, 53}, "", kPlain},
    {kComponentsHint, Kind::label, kComponentsFrame, kNoPage, {24, 66, 472, 17},
     "勾选你想要安装的组件，并解除勾选你不希望安装的组件。 单击 [下一步(N)] 继续。", kPlain},
    {kComponentsLabel, Kind::label, kComponentsFrame, kNoPage, {24, 127, 112, 16}, "选择安装的组件", kPlain},
    {kComponentTree, Kind::tree, kComponentsFrame, kNoPage, {179, 129, 141, 143}, "", kBorder},
    {kDescriptionGroup, Kind::group, kComponentsFrame, kNoPage, {338, 122, 133, 150}, "描述", kPlain},
    {kDescription, Kind::label, kDescriptionGroup, kNoPage, {9, 16, 119, 126}, kDescriptionPrompt, kPlain},
    {kCopyrightComponents, Kind::edit, kComponentsFrame, kNoPage, {12, 280, 476, 19}, kCopyrightLine, kBranding},

    // Folder
    {kFolderFrame, Kind::frame, kPages, 3, {0, 0, 503, 338}, "", kPlain},
    {"外形框4", Kind::frame, kFolderFrame, kNoPage, {0, 0, 501, 53}, "", kWhite},
    {kFolderSubtitle, Kind::label, "外形框4", kNoPage, {16, 23, 347, 24}, "选择“Zorv软件版本”的安装文件夹", kPlain},
    {kFolderTitle, Kind::label, "外形框4", kNoPage, {15, 5, 80, 23}, "选择安装位置", kBold},
    {kFolderPicture, Kind::picture, "外形框4", kNoPage, {363, 0, 134, 53}, "", kPlain},
    {kFolderHint, Kind::label, kFolderFrame, kNoPage, {24, 66, 447, 56},
     "安装向导将安装 “Zorv软件版本” 在下列文件夹。要安装到不同文件夹，单击 [浏览] 并选择其他的文件夹。"
     "单击 [安装] 开始安装进程。",
     kPlain},
    {"分组框4", Kind::group, kFolderFrame, kNoPage, {24, 206, 447, 64}, "目标文件夹", kPlain},
    {kPathEdit, Kind::edit, "分组框4", kNoPage, {8, 26, 332, 21}, "", kBorder},
    {kBrowseButton, Kind::button, "分组框4", kNoPage, {356, 25, 80, 22}, "浏览目录...", kPlain},
    {kCopyrightFolder, Kind::edit, kFolderFrame, kNoPage, {12, 280, 476, 19}, kCopyrightLine, kBranding},

    // Installing
    {kInstallingFrame, Kind::frame, kPages, 4, {0, 0, 503, 338}, "", kPlain},
    {"外形框5", Kind::frame, kInstallingFrame, kNoPage, {0, 0, 501, 53}, "", kWhite},
    {kInstallingSubtitle, Kind::label, "外形框5", kNoPage, {16, 23, 347, 24},
     "“Zorv软件版本”正在安装，请稍后…", kPlain},
    {kInstallingTitle, Kind::label, "外形框5", kNoPage, {15, 5, 80, 23}, "正在安装", kBold},
    {kInstallingPicture, Kind::picture, "外形框5", kNoPage, {363, 0, 134, 53}, "", kPlain},
    {kStatusLabel, Kind::label, kInstallingFrame, kNoPage, {24, 59, 448, 24}, "正在安装：", kPlain},
    {kProgressBar, Kind::progress, kInstallingFrame, kNoPage, {22, 85, 450, 16}, "", kPlain},
    {kStatusList, Kind::list, kInstallingFrame, kNoPage, {22, 110, 450, 160}, "", kBorder},
    // Shown in place of the list when the package has an installing picture.
    {kInstallingImage, Kind::picture, kInstallingFrame, kNoPage, {22, 110, 450, 158}, "", kHidden},
    {kCopyrightInstalling, Kind::edit, kInstallingFrame, kNoPage, {12, 280, 476, 19}, kCopyrightLine, kBranding},

    // Finished
    {kFinishedFrame, Kind::frame, kPages, 5, {0, 0, 496, 344}, "", kPlain},
    {"标签7", Kind::label, kFinishedFrame, kNoPage, {0, 284, 500, 8}, kSeparatorLine, kEtched},
    {kFinishedPicture, Kind::picture, kFinishedFrame, kNoPage, {0, 0, 164, 289}, "", kPlain},
    {"外形框2", Kind::frame, kFinishedFrame, kNoPage, {165, 0, 336, 288}, "", kWhite},
    {kFinishedTitle, Kind::label, "外形框2", kNoPage, {30, 16, 271, 48}, "已完成 Zorv软件 版本-安装程序", kTitle},
    {kFinishedBody, Kind::label, "外形框2", kNoPage, {32, 69, 248, 40},
     "“Zorv软件”已安装在您的系统。\r\n单击 [完成] 关闭此向导。", kPlain},
    {kOptionModel, Kind::check_box, "外形框2", kNoPage, {32, 116, 288, 24}, "立即运行 Zorv软件", kHidden},
});

}  // namespace

// The span points into the table and copies nothing. It stays valid until the program ends, and
// callers can read the rows but not change them.
std::span<const ControlSpec> layout() { return kLayout; }

}  // namespace qvx::wizard
