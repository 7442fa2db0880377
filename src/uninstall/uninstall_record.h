// The uninstall record (uninst.ini), the product's key under HKEY_LOCAL_MACHINE and the
// uninstaller's command line: names and rules shared by the uninstaller's generation, the mode
// dispatch and the uninstaller itself.
#pragma once

#include <string_view>
#include <vector>

#include "core/setup_state.h"

namespace qvx {

inline constexpr std::string_view kUninstallSection = "软件卸载配置";
inline constexpr std::string_view kFileListRecord = "卸载路径";
inline constexpr std::string_view kRegistryListRecord = "卸载注册表";
inline constexpr std::string_view kProductKeyPrefix = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::string_view kUninstallDataType = "UNINST_DAT";
inline constexpr unsigned short kUninstallDataId = 103;
// The switch of the uninstaller that removes the product without showing its window, and the
// one other installers' uninstallers take for it, accepted as the same.
inline constexpr std::string_view kQuietSwitch = "/quiet";
inline constexpr std::string_view kQuietSwitchShort = "/S";

// Whether an argument is the quiet switch. Letter case is ignored, as with the switches of the
// system's own installers.
inline bool is_quiet_switch(std::string_view arg) {
  return iequals_ascii(arg, kQuietSwitch) || iequals_ascii(arg, kQuietSwitchShort);
}

// Whether uninst.ini names a product whose name can safely be part of a path: the product key,
// the program groups and the uninstaller's temporary directory are all built from it. An empty
// name, one made only of dots and blanks (Windows drops those at the end of a path part, so
// "Temp\ " is the temporary directory itself) and one holding a path separator, a drive colon
// or a wildcard would make those paths name folders shared with everything else.
bool is_usable_product_name(std::string_view name);

// The product key's value naming the folders the installation made removable shortcuts in,
// joined by "|" (no folder name holds one). It lies where only administrators write, unlike
// uninst.ini, so the uninstaller may trust it as a place to delete shortcut files from.
inline constexpr std::string_view kShortcutFoldersValue = "ShortcutFolders";

inline Text product_key(std::string_view product_name) { return Text(kProductKeyPrefix) + Text(product_name); }

// The "快捷方式" + i value for one shortcut record: each location normalised, the shortcut's
// file name, and a full-width comma after every entry.
Text recorded_shortcut_files(const ShortcutRecord& r);

// The kShortcutFoldersValue text: every location of the records with the uninstall flag,
// normalised, in order.
Text recorded_shortcut_folders(const std::vector<ShortcutRecord>& records);

}  // namespace qvx
