// The names the program reads from a package's configuration: file names, data.ini sections
// and keys, keyed records, GUItext.ini records, path variables and placeholders. Written here
// once; the package builder checks configurations against the tables at the end, and
// docs/configuration.md documents every one of them (a test holds the two together).
#pragma once

#include <cstddef>
#include <string_view>

namespace qvx::config_names {

// ---- files of the configuration archive -----------------------------------------------------
inline constexpr std::string_view kDataIni = "data.ini";
inline constexpr std::string_view kGuiTextFile = "GUItext.ini";
inline constexpr std::string_view kVariableFile = "variable.ini";
inline constexpr std::string_view kVariableDataFile = "var_data.ini";
inline constexpr std::string_view kRegistryFile = "QVXREG.db";
inline constexpr std::string_view kDllImagesFile = "QVXDLL.db";
inline constexpr std::string_view kDllCallsFile = "QVXDLL_s.ini";

// Pictures: the names end in ".jpg" whatever the format; the content decides.
inline constexpr std::string_view kWelcomeImage = "界面图片.jpg";
inline constexpr std::string_view kHeaderImage = "界面小图片.jpg";
inline constexpr std::string_view kLargeImage = "界面大图片.jpg";
inline constexpr std::string_view kInstallingImage = "界面安装时图像.jpg";
inline constexpr std::string_view kUninstallerIcon = "卸载程序图标.ico";

// ---- data.ini -------------------------------------------------------------------------------
// Main section
inline constexpr std::string_view kMainSection = "Zorv软件安装配置";
inline constexpr std::string_view kProductName = "Zorv软件名称";
inline constexpr std::string_view kCompanyName = "公司名称";
inline constexpr std::string_view kBrowseAppendName = "浏览目录自动添加";
inline constexpr std::string_view kInstallLocation = "安装位置";
inline constexpr std::string_view kProductVersion = "软件版本";
inline constexpr std::string_view kInstallPassword = "安装密码";
inline constexpr std::string_view kMainProgram = "包内的程序名";
inline constexpr std::string_view kMakeUninstaller = "是否生成卸载程序";
inline constexpr std::string_view kArchivePassword = "safe";
inline constexpr std::string_view kAutoAddPath = "自动添加路径";
inline constexpr std::string_view kInstallMode = "安装模式";
inline constexpr std::string_view kShowFinishPage = "安装后是否显示完成界面";
inline constexpr std::string_view kBaseComponentChecks = "基本组件勾选";
inline constexpr std::string_view kPackagingMode = "安装包封装模式";
inline constexpr std::string_view kShowUnpackWindow = "安装包显示释放";
inline constexpr std::string_view kVolumeSize = "分卷大小";
inline constexpr std::string_view kCheckSeparator = "，";

// The keyed record in data.ini that holds the licence text, found anywhere in the file; the
// builder writes it under a section of its own, which has no keys.
inline constexpr std::string_view kReadmeRecord = "自述文本_开始";
inline constexpr std::string_view kReadmeSection = "自述文本";

// Command-line switches: the texts that select each mode.
inline constexpr std::string_view kSwitchSection = "安装包命令行";
inline constexpr std::string_view kSwitchDirect = "jp";
inline constexpr std::string_view kSwitchBackground = "hp";
inline constexpr std::string_view kSwitchHideFinish = "hideend";
inline constexpr std::string_view kSwitchLog = "log";

// Visible pages
inline constexpr std::string_view kVisibleSection = "界面_可视";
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
inline constexpr std::string_view kOptionShown = "显示";
inline constexpr std::string_view kOptionFile = "文件路径";
inline constexpr std::string_view kOptionWebAddress = "网页地址";
inline constexpr std::string_view kOptionCaption = "选项标题";

// ---- GUItext.ini: the records of the page texts, in lookup order ---------------------------
inline constexpr std::string_view kGuiTextRecords[] = {
    "窗口标题", "欢迎0", "欢迎1", "协议0", "协议1", "组件0", "组件1", "组件2",
    "组件3",   "目录0", "目录1", "安装0", "安装1", "完成0", "完成1"};

// ---- variable.ini and var_data.ini ---------------------------------------------------------
// Each section of variable.ini is a variable; its value is under this key.
inline constexpr std::string_view kVariableValueKey = "数据";
// A value that starts so names a keyed record of var_data.ini holding the bytes to insert.
inline constexpr std::string_view kResourceReferencePrefix = "#资源数据_";

// The variables whose value the installer works out itself on the target machine (a section of
// variable.ini must still name them for them to be replaced).
inline constexpr std::string_view kVarProductName = "%ProductName%";
inline constexpr std::string_view kVarVersion = "%Version%";
inline constexpr std::string_view kVarCompany = "%CompanyCopyright%";
inline constexpr std::string_view kVarMainExe = "%MainExe%";
inline constexpr std::string_view kVarProgramFiles = "%ProgramFiles%";
inline constexpr std::string_view kVarTempDir = "%TempDir%";
inline constexpr std::string_view kVarWindowsDir = "%WindowsDir%";
inline constexpr std::string_view kVarMenuDir = "%MenuDir%";
inline constexpr std::string_view kVarDesktop = "%Desktop%";
inline constexpr std::string_view kVarQuickLaunch = "%QuickLaunch%";
inline constexpr std::string_view kVarUserProfile = "%UserProfile%";
inline constexpr std::string_view kVarInstallPath = "%InstallPath%";
inline constexpr std::string_view kBuiltinVariables[] = {
    kVarProductName, kVarVersion, kVarCompany,    kVarMainExe,     kVarProgramFiles, kVarTempDir,
    kVarWindowsDir,  kVarMenuDir, kVarDesktop,    kVarQuickLaunch, kVarUserProfile,  kVarInstallPath};

// Placeholders replaced later, during the installation, and never by variable.ini.
inline constexpr std::string_view kInstallDirPlaceholder = "%安装包安装位置%";  // finished-page options
inline constexpr std::string_view kUninstallerPlaceholder = "%Uninst.exe%";    // shortcut targets
inline constexpr std::string_view kLatePlaceholders[] = {kVarInstallPath, kInstallDirPlaceholder,
                                                         kUninstallerPlaceholder};

// ---- the table of every data.ini key --------------------------------------------------------
// How a value is read. Every value is text; these say which texts mean something.
enum class ValueForm {
  text,          // any text
  flag,          // "真" is true, anything else (and a missing key) false
  number,        // a decimal number (leading digits are taken)
  flag_list,     // flags separated by "，"
  install_mode,  // "正常安装", "直接安装" or "后台安装"
  digest,        // 32 lower-case hexadecimal digits (an MD5 text)
  size,          // a number of bytes, written by the builder
};

// What a value names inside the payload, for the builder to look for.
enum class PayloadRef {
  none,
  file,     // a file relative to the install folder
  command,  // a program relative to the install folder, with arguments (unless external)
};

struct KeySpec {
  std::string_view section;
  std::string_view key;
  ValueForm form;
  bool numbered;  // the key is followed by the entry number 1, 2, ...
  PayloadRef payload = PayloadRef::none;
};

inline constexpr KeySpec kDataIniKeys[] = {
    {kMainSection, kProductName, ValueForm::text, false},
    {kMainSection, kProductVersion, ValueForm::text, false},
    {kMainSection, kCompanyName, ValueForm::text, false},
    {kMainSection, kMainProgram, ValueForm::text, false, PayloadRef::file},
    {kMainSection, kInstallLocation, ValueForm::text, false},
    {kMainSection, kBrowseAppendName, ValueForm::text, false},
    {kMainSection, kAutoAddPath, ValueForm::flag, false},
    {kMainSection, kInstallPassword, ValueForm::digest, false},
    {kMainSection, kArchivePassword, ValueForm::text, false},
    {kMainSection, kMakeUninstaller, ValueForm::number, false},
    {kMainSection, kInstallMode, ValueForm::install_mode, false},
    {kMainSection, kShowFinishPage, ValueForm::flag, false},
    {kMainSection, kBaseComponentChecks, ValueForm::flag_list, false},
    {kMainSection, kPackagingMode, ValueForm::text, false},
    {kMainSection, kShowUnpackWindow, ValueForm::flag, false},
    {kMainSection, kVolumeSize, ValueForm::size, false},
    {kSwitchSection, kSwitchDirect, ValueForm::text, false},
    {kSwitchSection, kSwitchBackground, ValueForm::text, false},
    {kSwitchSection, kSwitchHideFinish, ValueForm::text, false},
    {kSwitchSection, kSwitchLog, ValueForm::text, false},
    {kVisibleSection, kComponentsVisible, ValueForm::flag, false},
    {kVisibleSection, kFolderVisible, ValueForm::flag, false},
    {kShortcutSection, kCount, ValueForm::number, false},
    {kShortcutSection, kShortcutName, ValueForm::text, true},
    {kShortcutSection, kShortcutTarget, ValueForm::text, true, PayloadRef::file},
    {kShortcutSection, kShortcutCommandLine, ValueForm::text, true},
    {kShortcutSection, kShortcutLocation, ValueForm::text, true},
    {kShortcutSection, kShortcutRemove, ValueForm::flag, true},
    {kShortcutSection, kShortcutIcon, ValueForm::text, true, PayloadRef::file},
    {kShortcutSection, kShortcutDescription, ValueForm::text, true},
    {kRunSection, kCount, ValueForm::number, false},
    {kRunSection, kRunExternal, ValueForm::flag, true},
    {kRunSection, kRunFile, ValueForm::text, true, PayloadRef::command},
    {kRunSection, kRunHidden, ValueForm::flag, true},
    {kRunSection, kRunWait, ValueForm::flag, true},
    {kUninstallRunSection, kCount, ValueForm::number, false},
    {kUninstallRunSection, kRunExternal, ValueForm::flag, true},
    {kUninstallRunSection, kRunFile, ValueForm::text, true, PayloadRef::command},
    {kUninstallRunSection, kRunHidden, ValueForm::flag, true},
    {kUninstallRunSection, kRunWait, ValueForm::flag, true},
    {kOptionMainProgram, kOptionShown, ValueForm::flag, false},
    {kOptionProgram, kOptionShown, ValueForm::flag, false},
    {kOptionProgram, kOptionFile, ValueForm::text, false, PayloadRef::file},
    {kOptionProgram, kOptionCaption, ValueForm::text, false},
    {kOptionWeb, kOptionShown, ValueForm::flag, false},
    {kOptionWeb, kOptionWebAddress, ValueForm::text, false},
    {kOptionWeb, kOptionCaption, ValueForm::text, false},
};

// The sections whose entries are numbered, and the key that gives their count.
inline constexpr std::string_view kCountedSections[] = {kShortcutSection, kRunSection, kUninstallRunSection};

// Every file the installer reads from the configuration folder.
inline constexpr std::string_view kConfigFiles[] = {
    kDataIni,      kGuiTextFile, kVariableFile,    kVariableDataFile, kRegistryFile,      kDllImagesFile,
    kDllCallsFile, kWelcomeImage, kHeaderImage,    kLargeImage,       kInstallingImage,   kUninstallerIcon};

// Where an earlier installation of the product left its uninstaller.
inline constexpr std::string_view kUninstallKeyPrefix = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::string_view kUninstallString = "UninstallString";
inline constexpr std::string_view kUninstallerSuffix = "\\uninst.exe";

}  // namespace qvx::config_names
