// The names the wizard reads from the configuration: data.ini sections and keys, keyed records,
// GUItext.ini records and file names. Written here once.
#pragma once

#include <string_view>

namespace qvx::config_names {

// The strings are matched against names in the package's configuration. A constant may be renamed
// freely, but a changed string no longer finds its entry.
inline constexpr std::string_view kDataIni = "data.ini";
inline constexpr std::string_view kGuiTextFile = "GUItext.ini";
inline constexpr std::string_view kRegistryFile = "QVXREG.db";

// Main section ("Zorv软件安装配置")
inline constexpr std::string_view kProductName = "Zorv软件名称";
inline constexpr std::string_view kCompanyName = "公司名称";
inline constexpr std::string_view kBrowseAppendName = "浏览目录自动添加";
inline constexpr std::string_view kInstallLocation = "安装位置";
inline constexpr std::string_view kProductVersion = "软件版本";
inline constexpr std::string_view kInstallPassword = "安装密码";
inline constexpr std::string_view kMainProgram = "包内的程序名";
inline constexpr std::string_view kMakeUninstaller = "是否生成卸载程序";
// This is the key under which the password is looked up, not a password itself.
inline constexpr std::string_view kArchivePassword = "safe";
// Works together with the name to append: browsed_install_dir adds "\" and that name only when the
// setting is 1, so "D:\Tools" with "Demo" becomes "D:\Tools\Demo".
inline constexpr std::string_view kAutoAddPath = "自动添加路径";
inline constexpr std::string_view kInstallMode = "安装模式";
inline constexpr std::string_view kShowFinishPage = "安装后是否显示完成界面";
// set_initial_checks ticks an item only for the exact word "真". The entries 真, 假, 真 tick the first
// and third items and leave the base item unticked.
inline constexpr std::string_view kBaseComponentChecks = "基本组件勾选";
// This is the full-width comma, several bytes long in UTF-8; an ASCII comma in the configuration
// does not match it.
inline constexpr std::string_view kCheckSeparator = "，";

// The keyed record in data.ini that holds the licence text.
inline constexpr std::string_view kReadmeRecord = "自述文本_开始";

// Visible pages
inline constexpr std::string_view kVisibleSection = "界面_可视";
// Only the components and folder pages have a key here; the switch for the finished page,
// kShowFinishPage, stands with the main section's keys.
inline constexpr std::string_view kComponentsVisible = "选择组件可视";
inline constexpr std::string_view kFolderVisible = "浏览目录可视";

// Shortcuts
inline constexpr std::string_view kShortcutSection = "新建快捷方式参数";
inline constexpr std::string_view kCount = "欲运行的次数";
inline constexpr std::string_view kShortcutName = "参数快捷方式名";
inline constexpr std::string_view kShortcutTarget = "参数文件名";
inline constexpr std::string_view kShortcutCommandLine = "参数命令行";
inline constexpr std::string_view kShortcutLocation = "参数生成位置";
inline constexpr std::string_view kShortcutRemove = "参数是否卸载";
inline constexpr std::string_view kShortcutIcon = "快捷方式图标";
inline constexpr std::string_view kShortcutDescription = "快捷方式描述";

// Programs run after installation, and commands run at uninstall
inline constexpr std::string_view kRunSection = "解压后运行的参数";
inline constexpr std::string_view kUninstallRunSection = "卸载时运行命令";
inline constexpr std::string_view kRunExternal = "是否外部运行";
inline constexpr std::string_view kRunFile = "参数运行文件名";
inline constexpr std::string_view kRunHidden = "是否隐藏窗口";
inline constexpr std::string_view kRunWait = "是否等待返回";

// Finished-page options
inline constexpr std::string_view kOptionMainProgram = "完成后选项_主运行程序";
inline constexpr std::string_view kOptionProgram = "完成后选项_执行程序";
inline constexpr std::string_view kOptionWeb = "完成后选项_访问网络";
// Words as general as this one say nothing about which option they belong to; they need one of the
// three option names above beside them.
inline constexpr std::string_view kOptionShown = "显示";
inline constexpr std::string_view kOptionFile = "文件路径";
inline constexpr std::string_view kOptionWebAddress = "网页地址";
inline constexpr std::string_view kOptionCaption = "选项标题";

// Images
inline constexpr std::string_view kWelcomeImage = "界面图片.jpg";
// The picture names differ by a single character (小 small, 大 large), so a slip here picks another
// picture instead of failing visibly.
inline constexpr std::string_view kHeaderImage = "界面小图片.jpg";
inline constexpr std::string_view kLargeImage = "界面大图片.jpg";
inline constexpr std::string_view kInstallingImage = "界面安装时图像.jpg";
inline constexpr std::string_view kUninstallerIcon = "卸载程序图标.ico";

// Where an earlier installation of the product left its uninstaller.
inline constexpr std::string_view kUninstallKeyPrefix = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The standard value name Windows reads to find a program's uninstall command, so it is not ours
// to change.
inline constexpr std::string_view kUninstallString = "UninstallString";
inline constexpr std::string_view kUninstallerSuffix = "\\uninst.exe";

}  // namespace qvx::config_names
