// Building a setup package: the stub image as given, then the mode tag block "qvx-1", the
// payload block (a 7z archive of the payload folder) and the configuration block (a 7z archive
// of the configuration folder, encrypted with the password derived from the stub's KEY 250
// resource, its first two bytes altered).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

struct BuildOptions {
  std::string stub;
  std::string config_dir;
  std::string payload_dir;
  std::string output;
  int level = 5;
  std::optional<std::uint64_t> volume_size;
  std::optional<std::string> key;               // the KEY 250 text, instead of the stub's own
  std::optional<std::string> payload_password;  // UTF-8
  Encoding encoding = Encoding::utf8;
  std::optional<std::string> sign_pfx;
  std::optional<std::string> pass_file;
  std::string sevenzip = "7zz";                 // found on PATH unless it holds a slash
  std::string signer = "osslsigncode";
};

struct BuildReport {
  std::uint64_t package_size = 0;
  std::uint64_t stub_size = 0;
  std::uint64_t payload_size = 0;  // the payload archive, in the package or in volumes
  std::uint64_t config_size = 0;
  std::vector<std::string> volumes;
};

// What the configuration block holds in place of the archive's first two bytes ("7z"); the
// installer writes "7z" back before it opens the archive. Keeping the signature out of the
// package means a search for the first 7z archive in the package finds the payload.
inline constexpr std::string_view kAlteredSignature = "QV";

// Windows does not start a program file of 4 GiB or more.
inline constexpr std::uint64_t kMaxPackageSize = 0xFFFFFFFFull;
// Volumes are numbered .001 to .999; each stays below 4 GiB so that any file system holds it.
inline constexpr std::uint64_t kMaxVolumes = 999;
inline constexpr std::uint64_t kMaxVolumeSize = 0xFFFFFFFFull;

// The configuration archive's password: the MD5 text of the KEY 250 resource's bytes.
Text config_password(std::string_view key_bytes);

// How many volumes of volume_size an archive of archive_size bytes needs, or why the volume
// setting cannot be honoured.
Result<std::uint64_t> volume_count(std::uint64_t archive_size, std::uint64_t volume_size);

// Whether a package of that size can be started; the error points to --volume-size.
Result<> check_package_size(std::uint64_t package_size);

Result<BuildReport> build_package(const BuildOptions& options);

}  // namespace qvx::mksetup
