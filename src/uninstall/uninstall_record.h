// The uninstall record (uninst.ini) and the product's key under HKEY_LOCAL_MACHINE: names shared
// by the uninstaller's generation and the uninstaller itself.
#pragma once

#include <string_view>

#include "core/setup_state.h"

namespace qvx {

inline constexpr std::string_view kUninstallSection = "软件卸载配置";
inline constexpr std::string_view kFileListRecord = "卸载路径";
inline constexpr std::string_view kRegistryListRecord = "卸载注册表";
inline constexpr std::string_view kProductKeyPrefix = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::string_view kUninstallDataType = "UNINST_DAT";
inline constexpr unsigned short kUninstallDataId = 103;
// The switch of the uninstaller that removes the product without showing its window.
inline constexpr std::string_view kQuietSwitch = "/quiet";

inline Text product_key(std::string_view product_name) { return Text(kProductKeyPrefix) + Text(product_name); }

// The "快捷方式" + i value for one shortcut record: each location normalised, the shortcut's
// file name, and a full-width comma after every entry.
Text recorded_shortcut_files(const ShortcutRecord& r);

}  // namespace qvx
