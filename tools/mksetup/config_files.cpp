/*
 * Loads the flat configuration folder into memory in the form it is packed, then adjusts data.ini
 * to the chosen volumes and password. load_configuration must come first, since data_ini relies on
 * its check that the file is there. settle_data_ini works on a copy and returns the new content,
 * leaving it to the caller to store it.
 */
#include "config_files.h"

#include <algorithm>
#include <filesystem>

#include "core/ini.h"
#include "core/md5_text.h"
#include "output_files.h"
#include "utf8.h"

namespace qvx::mksetup {
namespace {
namespace fs = std::filesystem;

bool is_converted_text_file(std::string_view name) {
  return std::ranges::any_of(kConvertedTextFiles, [&](std::string_view t) { return iequals_ascii(t, name); });
}

}  // namespace

Result<std::vector<ConfigFile>> load_configuration(const std::string& dir, Encoding encoding) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail("configuration folder not found: " + dir);
  std::vector<ConfigFile> files;
  // An iterator error ends the loop and is reported after it, so a partial listing is not returned
  // as the whole folder.
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(ec)) {
      return fail("the configuration folder holds a folder (" + it->path().string() +
                  "); the installer reads a flat folder");
    }
    if (!it->is_regular_file(ec)) return fail(it->path().string() + " is not a regular file");
    auto content = read_file(it->path().string());
    if (!content) return std::unexpected(content.error());
    if (encoding == Encoding::utf8 && is_converted_text_file(name)) {
      auto gbk = utf8_to_gbk_checked(without_bom(*content), it->path().string());
      if (!gbk) return std::unexpected(gbk.error());
      content = std::move(*gbk);
    }
    files.push_back({name, std::move(*content)});
  }
  if (ec) return fail("cannot read the configuration folder " + dir + ": " + ec.message());
  // Directory order is unspecified; sorting makes the result the same for the same folder.
  std::ranges::sort(files, {}, &ConfigFile::name);
  // Every pair is compared because the sort is case-sensitive: "B.ini" can stand between "A.ini"
  // and "a.ini", so the two need not be neighbours.
  for (std::size_t i = 1; i < files.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (iequals_ascii(files[i].name, files[j].name)) {
        return fail("the configuration folder holds both " + files[j].name + " and " + files[i].name +
                    ", one file on Windows");
      }
    }
  }
  if (std::ranges::none_of(files, [](const ConfigFile& f) { return iequals_ascii(f.name, "data.ini"); })) {
    return fail("the configuration folder " + dir + " has no data.ini");
  }
  return files;
}

ConfigFile& data_ini(std::vector<ConfigFile>& files) {
  // The result is dereferenced untested, so the list must hold a data.ini. The reference points
  // into the vector and ends when its elements move.
  return *std::ranges::find_if(files, [](const ConfigFile& f) { return iequals_ascii(f.name, "data.ini"); });
}

Result<Bytes> settle_data_ini(std::string_view file, const PackageSettings& settings) {
  Bytes out(file);
  if (settings.volume_size) {
    out = ini::set_value(out, kMainSection, kVolumeSizeKey, dec(static_cast<std::int64_t>(*settings.volume_size)));
  } else if (!ini::get_value(out, kMainSection, kVolumeSizeKey).empty()) {
    out = ini::set_value(out, kMainSection, kVolumeSizeKey, "");
  }
  if (settings.volume_size && ini::get_value(out, kMainSection, kProductNameKey).empty()) {
    return fail("data.ini has no product name (\"" + shown(kProductNameKey) +
                "\"), which names the payload volumes");
  }

  // Without a payload password both password keys stay as the packager wrote them. The digest is
  // compared without regard to case, as hex digits may be written either way.
  if (settings.payload_password) {
    const Text digest = ini::get_value(out, kMainSection, kInstallPasswordKey);
    if (digest.empty()) {
      out = ini::set_value(out, kMainSection, kArchivePasswordKey, *settings.payload_password);
    } else if (!iequals_ascii(digest, md5_text(*settings.payload_password))) {
      return fail("data.ini asks for an install password (\"" + shown(kInstallPasswordKey) +
                  "\") that is not the payload password; the installer could not open its payload");
    }
  }
  return out;
}

}  // namespace qvx::mksetup
