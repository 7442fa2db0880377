// The configuration folder as the builder packs it: its files, the text files in GBK, and the
// data.ini keys that the builder itself owns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config_names.h"
#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

struct ConfigFile {
  std::string name;  // file name as on disk (UTF-8)
  Bytes content;     // as it goes into the archive
};

// The INI texts the packager may write in UTF-8; every other file is packed byte for byte
// (var_data.ini holds raw resource data, QVXDLL_s.ini is written in GBK by `mksetup dlls`).
inline constexpr std::string_view kConvertedTextFiles[] = {"data.ini", "GUItext.ini", "variable.ini"};

// The files directly in `dir`, sorted by name. With Encoding::utf8 the text files above are
// converted to GBK (a leading byte order mark dropped); a character without a GBK form is an
// error naming file, line and column. data.ini must be there; a subfolder is an error (the
// installer reads a flat folder), as are two names that Windows would take for one.
Result<std::vector<ConfigFile>> load_configuration(const std::string& dir, Encoding encoding);

// The data.ini of the files (the loader guarantees there is one).
ConfigFile& data_ini(std::vector<ConfigFile>& files);

// The main section of data.ini and the keys the builder reads or writes.
inline constexpr std::string_view kMainSection = config_names::kMainSection;
inline constexpr std::string_view kProductNameKey = config_names::kProductName;
inline constexpr std::string_view kVolumeSizeKey = config_names::kVolumeSize;
inline constexpr std::string_view kInstallPasswordKey = config_names::kInstallPassword;
inline constexpr std::string_view kArchivePasswordKey = config_names::kArchivePassword;

struct PackageSettings {
  std::optional<std::uint64_t> volume_size;
  std::optional<Text> payload_password;  // GBK
};

// data.ini as the package needs it. The builder owns "分卷大小": the size when the payload goes
// into volumes, else emptied if the packager left a value (the installer would look for volumes
// that do not exist). With a payload password and no install password, "safe" receives the
// password so the installer opens the payload by itself; with an install password, its MD5 must
// be the payload password's, or the installer could never open the payload.
Result<Bytes> settle_data_ini(std::string_view data_ini, const PackageSettings& settings);

}  // namespace qvx::mksetup
