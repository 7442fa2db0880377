// The setup wizard's window: its controls (names, kinds, places, designed texts) and the fixed
// texts the wizard shows. Every name and text of this window is written here once.
#pragma once

#include <span>
#include <string_view>

#include "core/config_names.h"
#include "platform/form.h"

namespace qvx::wizard {

// Controls
inline constexpr std::string_view kWindow = "安装向导";
inline constexpr std::string_view kPages = "选择夹1";
inline constexpr std::string_view kBackButton = "上一步_按钮";
inline constexpr std::string_view kNextButton = "下一步_按钮";
inline constexpr std::string_view kCancelButton = "取消按钮_主窗口";
inline constexpr std::string_view kTimer = "时钟1";
inline constexpr std::string_view kSpareFrame = "备用_外形框1";
inline constexpr std::string_view kSpareCopyright = "备用_编辑框版权";
inline constexpr std::string_view kSpareSubtitle = "备用_备注标题";
inline constexpr std::string_view kSparePicture = "备用_图片框";
inline constexpr std::string_view kSpareTitle = "备用_主标题";

inline constexpr std::string_view kWelcomeFrame = "外形框I_1";
inline constexpr std::string_view kLicenceFrame = "外形框I_2";
inline constexpr std::string_view kComponentsFrame = "外形框I_3";
inline constexpr std::string_view kFolderFrame = "外形框I_4";
inline constexpr std::string_view kInstallingFrame = "外形框I_5";
inline constexpr std::string_view kFinishedFrame = "外形框I_6";

inline constexpr std::string_view kWelcomePicture = "图片框1";
inline constexpr std::string_view kWelcomeTitle = "编辑框_欢迎0";
inline constexpr std::string_view kWelcomeBody = "编辑框_欢迎1";
inline constexpr std::string_view kWelcomeSeparator = "标签5";

inline constexpr std::string_view kLicenceTitle = "编辑框_协议0";
inline constexpr std::string_view kLicenceSubtitle = "编辑框_协议1";
inline constexpr std::string_view kLicencePicture = "图片框6";
inline constexpr std::string_view kLicenceText = "编辑框4";

inline constexpr std::string_view kComponentsTitle = "编辑框_组件0";
inline constexpr std::string_view kComponentsSubtitle = "编辑框_组件1";
inline constexpr std::string_view kComponentsHint = "编辑框_组件2";
inline constexpr std::string_view kComponentsLabel = "编辑框_组件3";
inline constexpr std::string_view kComponentsPicture = "图片框2";
inline constexpr std::string_view kComponentTree = "树型框1";
inline constexpr std::string_view kDescriptionGroup = "分组框1";
inline constexpr std::string_view kDescription = "提示";

inline constexpr std::string_view kFolderTitle = "编辑框_目录0";
inline constexpr std::string_view kFolderSubtitle = "编辑框_目录1";
inline constexpr std::string_view kFolderHint = "编辑框_目录2";
inline constexpr std::string_view kFolderPicture = "图片框3";
inline constexpr std::string_view kPathEdit = "安装路径_编辑框";
inline constexpr std::string_view kBrowseButton = "浏览目录";

inline constexpr std::string_view kInstallingTitle = "编辑框_安装0";
inline constexpr std::string_view kInstallingSubtitle = "编辑框_安装1";
inline constexpr std::string_view kInstallingPicture = "图片框5";
inline constexpr std::string_view kStatusLabel = "解压_标签";
inline constexpr std::string_view kProgressBar = "进度条1";
inline constexpr std::string_view kStatusList = "超级列表框";
inline constexpr std::string_view kInstallingImage = "图片框_界面安装时图片";

inline constexpr std::string_view kFinishedPicture = "图片框4";
inline constexpr std::string_view kFinishedTitle = "编辑框_完成0";
inline constexpr std::string_view kFinishedBody = "编辑框_完成1";
inline constexpr std::string_view kOptionModel = "初始化的选择框";

// The four copyright lines of the inner pages.
inline constexpr std::string_view kCopyrightFolder = "编辑框1";
inline constexpr std::string_view kCopyrightComponents = "编辑框2";
inline constexpr std::string_view kCopyrightLicence = "编辑框3";
inline constexpr std::string_view kCopyrightInstalling = "编辑框5";

// Designed texts and their placeholders
inline constexpr std::string_view kProductVersionMark = "Zorv软件版本";
inline constexpr std::string_view kProductSpaceVersionMark = "Zorv软件 版本";
inline constexpr std::string_view kProductMark = "Zorv软件";
inline constexpr std::string_view kCompanyMark = "Zorv公司版权所有";
inline constexpr std::string_view kDesignedCaption = "Zorv软件版本-安装向导";

// The program's template marker: it identifies the wizard's layout family and is never shown.
inline constexpr std::string_view kTemplateMarker = "★Vapo模版标识—传统界面模版—☆";

// Window heights: the designed one, and the one a setup run uses.
inline constexpr int kSetupWindowHeight = 363;
// The page container once its tab strip is hidden: larger than the window, so it never shows
// an edge.
inline constexpr int kHeaderlessPagesSize = 600;

// Fixed texts
inline constexpr std::string_view kBackCaption = "上一步(&P)";
inline constexpr std::string_view kNextCaption = "下一步(&N)";
inline constexpr std::string_view kAcceptCaption = "我接受(&I)";
inline constexpr std::string_view kInstallCaption = "安装(&I)";
inline constexpr std::string_view kFinishCaption = "完成(&F)";
inline constexpr std::string_view kPagesWindowText = "备用_选择夹窗口";
inline constexpr std::string_view kEmptyPathMessage = "请先填写好完整的安装路径后再执行下一步操作！";
inline constexpr std::string_view kPathNotGbkMessage =
    "安装路径中含有本安装程序无法使用的字符（例如某些外文字母）。\r\n\r\n请换用只含中文、英文字母和数字的文件夹名称。";
inline constexpr std::string_view kPasswordPrompt = "请输入安装程序的密码才可继续安装";
inline constexpr std::string_view kComponentsTitleText = "选择组件";
inline constexpr std::string_view kBrowseTitle = "请选择安装目录";
inline constexpr std::string_view kDescriptionPrompt = "请选择相应选项后即可生成对应信息";
inline constexpr std::string_view kExitQuestionStart = "当前未完成安装 ";
inline constexpr std::string_view kExitQuestionEnd = "，是否退出安装？";
inline constexpr std::string_view kInstallDirPlaceholder = config_names::kInstallDirPlaceholder;

// Texts built around the product's name and version
inline constexpr std::string_view kInstallingSubtitleStart = "“";
inline constexpr std::string_view kInstallingSubtitleEnd = "”正在安装，请稍后…";
inline constexpr std::string_view kComponentsSubtitleStart = "选择你想要安装“";
inline constexpr std::string_view kComponentsSubtitleEnd = "“的那些功能。";
inline constexpr std::string_view kFolderSubtitleStart = "选择“";
inline constexpr std::string_view kFolderSubtitleEnd = "”的安装文件夹";
inline constexpr std::string_view kFinishedTitleStart = "已完成 ";
inline constexpr std::string_view kFinishedTitleEnd = "-安装程序";
inline constexpr std::string_view kRunOptionStart = "运行 ";
inline constexpr std::string_view kMandatoryHintStart = "用于安装";
inline constexpr std::string_view kMandatoryHintEnd = "内部组件的项目为必选项";

// The component tree: the base group and its three items, with their descriptions.
inline constexpr std::string_view kBaseComponents = "基本组件";
inline constexpr std::string_view kComponentItems[3] = {"桌面快捷方式", "开始菜单组件", "快速启动栏"};
inline constexpr std::string_view kComponentDescriptions[3] = {
    "安装完该软件后将应用主程序增加至桌面快捷方式",
    "在开始的菜单文件夹里增加快捷方式的组件",
    "在快速运行烂里增加启动主程序的快捷方式",
};

// Shown when the payload could not be extracted (the finished page then says so too).
inline constexpr std::string_view kFailureTitle = "安装未完成";
inline constexpr std::string_view kFailureMessageStart = "安装文件未能全部解压到目标文件夹，安装没有完成。\r\n\r\n";
inline constexpr std::string_view kUninstallerFailureMessageStart = "未能写入卸载程序，以后将无法卸载，安装没有完成。\r\n\r\n";
inline constexpr std::string_view kFailureFinishedBody = "安装过程中出现错误，程序文件没有完整安装。\r\n单击 [完成] 关闭此向导。";

// Shown before the wizard when the program cannot install at all.
inline constexpr std::string_view kSetupCaption = "安装程序";
inline constexpr std::string_view kDamagedPackageMessage =
    "安装包已损坏或不完整，无法安装。\r\n\r\n请重新下载或复制完整的安装包后再运行。";
// Shown in place of the damaged-package box when the cause lies on this computer, not in the
// package: downloading it again would not help.
inline constexpr std::string_view kNoSpaceMessage =
    "临时文件夹所在的磁盘空间不足，安装程序无法准备安装文件。\r\n\r\n请清理磁盘空间后再运行安装程序。";
inline constexpr std::string_view kAccessDeniedMessage =
    "安装程序无法写入临时文件夹（拒绝访问）。\r\n\r\n请检查临时文件夹的权限后再运行安装程序。";
inline constexpr std::string_view kInUseMessage =
    "安装程序需要的临时文件正被其他程序占用（例如杀毒软件）。\r\n\r\n请稍后再运行安装程序。";
inline constexpr std::string_view kTempUnwritableMessage = "安装程序无法在临时文件夹中准备安装文件。";
inline constexpr std::string_view kArchiverUnavailableMessage =
    "无法加载解压组件 7-zip32.dll，安装程序无法继续。\r\n\r\n请检查临时文件夹是否可写，或安全软件是否拦截了该文件。";
// The package was built for another stub (another key): its bytes are intact, so downloading
// it again would not help; whoever built it has to build it again.
inline constexpr std::string_view kKeyMismatchMessage =
    "安装包的配置与此安装程序的密钥不匹配，无法安装。\r\n\r\n安装包本身完整无损，请联系安装包的发布者用配套的安装程序重新生成。";
inline constexpr std::string_view kAlreadyRunningStart = "“";
inline constexpr std::string_view kAlreadyRunningEnd = "”的另一个安装程序正在运行。\r\n\r\n请等它结束后再运行本安装程序。";

// The table itself: the window first, then every control after its parent. Earlier rows lie
// above later rows of the same parent and come first in the Tab order.
std::span<const ControlSpec> layout();

}  // namespace qvx::wizard
