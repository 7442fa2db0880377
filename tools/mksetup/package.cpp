#include "package.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "config_files.h"
#include "core/byte_file.h"
#include "core/ini.h"
#include "core/md5_text.h"
#include "core/package_blocks.h"
#include "output_files.h"
#include "pe_resource.h"
#include "process.h"
#include "progress.h"
#include "sevenzip_writer.h"
#include "utf8.h"

namespace qvx::mksetup {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kKeyResourceId = 250;
constexpr std::string_view kKeyResourceType = "KEY";

// The same file or folder, also when spelled differently or reached through a link.
bool same_place(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

bool inside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  const fs::path f = fs::weakly_canonical(folder, ec);
  const auto rel = p.lexically_relative(f);
  return !rel.empty() && *rel.begin() != "..";
}

Result<> check_paths(const BuildOptions& o) {
  std::error_code ec;
  if (!fs::is_regular_file(o.stub, ec)) return fail("stub not found: " + o.stub);
  if (!fs::is_directory(o.config_dir, ec)) return fail("configuration folder not found: " + o.config_dir);
  if (!fs::is_directory(o.payload_dir, ec)) return fail("payload folder not found: " + o.payload_dir);
  if (fs::is_directory(o.output, ec)) return fail("the output " + o.output + " is a folder");
  const fs::path out_dir = fs::path(o.output).parent_path();
  if (!out_dir.empty() && !fs::is_directory(out_dir, ec)) return fail("the output's folder does not exist: " + out_dir.string());
  for (const std::optional<std::string>& in : {std::optional(o.stub), o.sign_pfx, o.pass_file}) {
    if (in && same_place(o.output, *in)) return fail("the output " + o.output + " is the input " + *in);
  }
  for (const std::string* in : {&o.config_dir, &o.payload_dir}) {
    if (inside(o.output, *in)) {
      return fail("the output " + o.output + " lies inside the input folder " + *in);
    }
  }
  if (o.sign_pfx.has_value() != o.pass_file.has_value()) return fail("--sign and --pass-file go together");
  if (o.sign_pfx && !fs::is_regular_file(*o.sign_pfx, ec)) return fail("certificate file not found: " + *o.sign_pfx);
  if (o.pass_file && !fs::is_regular_file(*o.pass_file, ec)) return fail("password file not found: " + *o.pass_file);
  return {};
}

// A file name that Windows accepts, for the volumes named after the product.
Result<> check_volume_base(std::string_view name) {
  if (name.empty()) return fail("the product name is empty");
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      return fail("the product name \"" + std::string(name) + "\" cannot name volume files (it holds \\ / : * ? \" < > | or a control character)");
    }
  }
  if (name.back() == ' ' || name.back() == '.') {
    return fail("the product name \"" + std::string(name) + "\" cannot name volume files (it ends in a blank or a dot)");
  }
  return {};
}

std::string volume_name(std::string_view base, std::uint64_t index) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%03u", static_cast<unsigned>(index));
  return std::string(base) + suffix;
}

// Whether the file holds the pattern anywhere, read in pieces so that size does not matter.
Result<bool> file_contains(const std::string& path, std::string_view pattern) {
  StdioFile f(path, StdioFile::Mode::read);
  if (!f.is_open()) return fail("cannot read " + path);
  std::string buf;
  std::string chunk(1 << 20, '\0');
  for (;;) {
    const std::size_t got = f.read(chunk.data(), chunk.size());
    if (got == 0) return false;
    buf.append(chunk, 0, got);
    if (buf.find(pattern) != std::string::npos) return true;
    buf.erase(0, buf.size() - std::min(buf.size(), pattern.size() - 1));
  }
}

Result<> copy_into(ByteFile& out, const std::string& path, std::uint64_t from, std::uint64_t n) {
  StdioFile in(path, StdioFile::Mode::read);
  if (!in.is_open() || !in.seek(from)) return fail("cannot read " + path);
  std::string chunk(1 << 20, '\0');
  while (n > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, chunk.size()));
    const std::size_t got = in.read(chunk.data(), want);
    if (got == 0) return fail("cannot read " + path);
    if (!out.write(std::string_view(chunk.data(), got))) return fail("cannot write the package (disk full?)");
    n -= got;
  }
  return {};
}

Result<std::uint64_t> file_size(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return fail("cannot read " + path + ": " + ec.message());
  return size;
}

// The first n non-empty lines of a program's messages, and how many more there were.
std::string first_lines(std::string_view text, std::size_t n) {
  std::string out;
  std::size_t shown_lines = 0, more = 0;
  for (std::string_view line : text_lines(text)) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (shown_lines < n) {
      out += "  " + std::string(line) + "\n";
      ++shown_lines;
    } else {
      ++more;
    }
  }
  if (more) out += "  (" + std::to_string(more) + " more lines)\n";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The payload archive made by 7zz, whose output is deterministic with these switches: a fixed
// thread count, no times, no attributes (file modes would differ between checkouts), and items
// in 7-Zip's own sorted order. LZMA2 goes in independent blocks of a size fixed by the level
// (7zz would split only when it compresses on several threads, and then by its thread count).
Result<> payload_with_7zz(const std::string& sevenzip, const BuildOptions& o, const std::string& archive) {
  // 7zz warns about a dangling link or a device file only after compressing everything else;
  // find those first.
  if (auto items = folder_items(o.payload_dir); !items) return std::unexpected(items.error());
  std::vector<std::string> argv = {
      sevenzip, "a", "-t7z", "-mx=" + std::to_string(o.level), "-mmt=2", "-mtm=off", "-mtc=off",
      "-mta=off", "-mtr=off", "-bso0", "-bsp1", "-bse2", "-y"};
  // Naming the method keeps the level's other choices (dictionary, BCJ or BCJ2 for executables).
  if (o.level > 0) argv.push_back("-m0=LZMA2:c=" + std::to_string(lzma2_block_size(o.level)) + "b");
  argv.insert(argv.end(), {"--", archive, "*"});
  ProgressBar bar("payload");
  std::string carry;
  auto run = run_program(argv, o.payload_dir, {"LC_ALL=C.UTF-8"}, [&](std::string_view out) {
    if (auto p = latest_percent(carry, out)) bar.percent(*p);
  });
  bar.finish();
  if (!run) return std::unexpected(run.error());
  if (interrupted()) return fail("interrupted");
  if (run->exit_code != 0) {
    return fail("7zz could not archive the payload folder (exit code " + std::to_string(run->exit_code) +
                "):\n" + first_lines(run->errors, 12));
  }
  return {};
}

Result<> payload_with_password(const BuildOptions& o, const std::u16string& password, const std::string& archive) {
  auto items = folder_items(o.payload_dir);
  if (!items) return std::unexpected(items.error());
  ProgressBar bar("payload");
  ArchiveSettings settings;
  settings.level = o.level;
  settings.password = password;
  settings.progress = [&](std::uint64_t done, std::uint64_t total) {
    bar.update(done, total);
    return !interrupted();
  };
  StdioFile out(archive, StdioFile::Mode::create);
  if (!out.is_open()) return fail("cannot write " + archive);
  return write_7z(out, std::move(*items), settings);
}

Result<Bytes> config_archive(std::vector<ConfigFile> files, const Text& password) {
  std::vector<ArchiveItem> items;
  for (ConfigFile& f : files) items.push_back({f.name, false, {}, std::move(f.content)});
  ArchiveSettings settings;
  settings.level = 9;
  settings.password = gbk_to_utf16(password);
  MemoryFile out;
  if (auto r = write_7z(out, std::move(items), settings); !r) return std::unexpected(r.error());
  Bytes archive = out.bytes();
  archive.replace(0, kAlteredSignature.size(), kAlteredSignature);
  return archive;
}

Result<> sign(const BuildOptions& o, const std::string& unsigned_file, const std::string& signed_file) {
  const std::string signer = find_program(o.signer);
  if (signer.empty()) return fail(o.signer + " not found on PATH; it signs the package (--sign)");
  std::vector<std::string> argv = {signer, "sign", "-pkcs12", *o.sign_pfx, "-readpass", *o.pass_file,
                                   "-h", "sha256", "-in", unsigned_file, "-out", signed_file};
  // A fixed signing time makes signed packages reproducible as well.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    argv.insert(argv.end() - 4, {"-time", epoch});
  }
  auto run = run_program(argv, {}, {}, {});
  if (!run) return std::unexpected(run.error());
  if (run->exit_code != 0) return fail("signing failed: " + run->errors);
  return {};
}

// The installer finds its blocks by searching its own file; make sure it still does in the
// finished (perhaps signed) package, and that nothing was lost on the way to the disk.
Result<> verify_blocks(const std::string& package, std::uint64_t size, bool is_signed, const Bytes& config) {
  StdioFile f(package, StdioFile::Mode::read);
  const std::uint64_t on_disk = f.size();
  if (on_disk < size || (!is_signed && on_disk != size)) {
    return fail("the package on disk has " + std::to_string(on_disk) + " bytes instead of " + std::to_string(size));
  }
  if (blocks::forward_block_read(f, blocks::kModeTagStart, blocks::kModeTagEnd) != blocks::kSetupTag ||
      blocks::reverse_block_read(f, blocks::kConfigEnd, blocks::kConfigStart) != config) {
    return fail("internal error: the package's blocks do not read back");
  }
  return {};
}

}  // namespace

Text config_password(std::string_view key_bytes) { return md5_text(key_bytes); }

Result<std::uint64_t> volume_count(std::uint64_t archive_size, std::uint64_t volume_size) {
  if (volume_size == 0) return fail("--volume-size must be at least 1 byte");
  if (volume_size > kMaxVolumeSize) return fail("--volume-size must stay below 4 GiB");
  const std::uint64_t count = archive_size == 0 ? 1 : (archive_size - 1) / volume_size + 1;
  if (count > kMaxVolumes) {
    return fail("the payload archive (" + std::to_string(archive_size) + " bytes) would need " +
                std::to_string(count) + " volumes of " + std::to_string(volume_size) +
                " bytes; at most " + std::to_string(kMaxVolumes) + " are possible");
  }
  return count;
}

Result<> check_package_size(std::uint64_t package_size) {
  if (package_size > kMaxPackageSize) {
    return fail("the package would be " + std::to_string(package_size) +
                " bytes; Windows does not start a program file of 4 GiB or more: put the payload "
                "into volumes with --volume-size");
  }
  return {};
}

Result<BuildReport> build_package(const BuildOptions& o) {
  if (o.level < 0 || o.level > 9) return fail("--level must be 0 to 9");
  if (auto r = check_paths(o); !r) return std::unexpected(r.error());
  // A volume size that can never work is refused before minutes of compression (the count of
  // volumes is checked once the archive's size is known).
  if (o.volume_size) {
    if (auto r = volume_count(0, *o.volume_size); !r) return std::unexpected(r.error());
  }

  // The stub, and the key its configuration password comes from.
  auto stub = read_file(o.stub);
  if (!stub) return std::unexpected(stub.error());
  if (!is_pe_image(*stub)) return fail("the stub " + o.stub + " is not a Windows program");
  // Blocks behind a signed stub would leave its signature broken: sign the package instead.
  if (has_signature(*stub)) return fail("the stub " + o.stub + " is signed; use an unsigned stub and --sign");
  for (auto marker : {blocks::kModeTagStart, blocks::kPayloadStart, blocks::kConfigStart}) {
    if (stub->find(Bytes(marker) + "\x01") != Bytes::npos) {
      return fail("the stub " + o.stub + " already carries package blocks (is it a setup package?)");
    }
  }
  Bytes key;
  if (o.key) {
    key = *o.key;
  } else if (auto k = find_named_type_resource(*stub, kKeyResourceType, kKeyResourceId)) {
    key = *k;
  } else {
    return fail("the stub " + o.stub + " has no KEY 250 resource (type \"KEY\", id 250) to derive the "
                "configuration password from; give its key text with --key");
  }

  // The payload password as the installer will hand it to its archiver: GBK text, read by the
  // archiver as UTF-16.
  std::optional<Text> payload_password;
  if (o.payload_password) {
    if (o.payload_password->empty()) return fail("--payload-password is empty");
    auto gbk = utf8_to_gbk_checked(*o.payload_password, "--payload-password");
    if (!gbk) return std::unexpected(gbk.error());
    for (unsigned char c : *gbk) {
      if (c < 0x20) return fail("--payload-password holds a control character");
    }
    if (gbk->front() == ' ' || gbk->back() == ' ') {
      return fail("--payload-password begins or ends with a blank, which data.ini cannot keep");
    }
    payload_password = *gbk;
  }

  std::string sevenzip;
  if (!payload_password) {
    sevenzip = find_program(o.sevenzip);
    if (sevenzip.empty()) return fail(o.sevenzip + " not found on PATH; it makes the payload archive (install 7-Zip)");
  }

  auto files = load_configuration(o.config_dir, o.encoding);
  if (!files) return std::unexpected(files.error());
  ConfigFile& ini = data_ini(*files);
  auto settled = settle_data_ini(ini.content, PackageSettings{o.volume_size, payload_password});
  if (!settled) return fail(o.config_dir + "/" + ini.name + ": " + settled.error().message);
  ini.content = std::move(*settled);
  std::string volume_base;
  const fs::path out_dir = fs::path(o.output).parent_path();
  if (o.volume_size) {
    const Text product = ini::get_value(ini.content, kMainSection, kProductNameKey);
    volume_base = gbk_to_utf8(product);
    if (auto r = check_volume_base(volume_base); !r) return std::unexpected(r.error());
    for (std::uint64_t i = 1; i <= kMaxVolumes; ++i) {
      const std::string volume = (out_dir / volume_name(volume_base, i)).string();
      if (same_place(volume, o.stub)) return fail("a volume would replace the stub: " + volume);
    }
  }

  auto work = WorkFolder::beside(o.output);
  if (!work) return std::unexpected(work.error());

  // The payload archive.
  const std::string archive = work->file("payload.7z");
  if (payload_password) {
    if (auto r = payload_with_password(o, gbk_to_utf16(*payload_password), archive); !r) {
      return std::unexpected(r.error());
    }
  } else if (auto r = payload_with_7zz(sevenzip, o, archive); !r) {
    return std::unexpected(r.error());
  }
  auto archive_size = file_size(archive);
  if (!archive_size) return std::unexpected(archive_size.error());

  auto config = config_archive(std::move(*files), config_password(key));
  if (!config) return std::unexpected(config.error());
  // The installer takes the last start marker in front of the end marker; the archive must not
  // hold one (encrypted bytes practically never do).
  if (config->find(Bytes(blocks::kConfigStart) + "\x01") != Bytes::npos) {
    return fail("the configuration archive happens to hold its own block marker; change any configuration file");
  }

  BuildReport report;
  report.stub_size = stub->size();
  report.payload_size = *archive_size;
  report.config_size = config->size();

  std::uint64_t volumes = 0;
  if (o.volume_size) {
    auto count = volume_count(*archive_size, *o.volume_size);
    if (!count) return std::unexpected(count.error());
    volumes = *count;
  } else {
    // The installer ends the payload at the first end marker it finds behind the start marker.
    auto holds = file_contains(archive, Bytes(blocks::kPayloadEnd) + "\x01");
    if (!holds) return std::unexpected(holds.error());
    if (*holds) {
      return fail("the payload archive holds the payload block's end marker (a stored setup package?); "
                  "compress it (--level 1 or more) or use --volume-size");
    }
  }

  // The package. With volumes, the payload block stays in its place but empty: the installer
  // reads the payload from the volumes and never opens this block.
  const std::uint64_t payload_in_package = volumes ? 0 : *archive_size;
  const Bytes mode_block = blocks::mode_tag_block(blocks::kSetupTag);
  const Bytes config_block = blocks::make_block(blocks::kConfigStart, *config, blocks::kConfigEnd);
  const std::uint64_t package_size = stub->size() + mode_block.size() + 1 + blocks::kPayloadStart.size() + 1 +
                                     payload_in_package + blocks::kPayloadEnd.size() + 1 + config_block.size();
  if (auto r = check_package_size(package_size); !r) return std::unexpected(r.error());

  const std::string package = work->file("setup.exe");
  {
    StdioFile out(package, StdioFile::Mode::create);
    if (!out.is_open()) return fail("cannot write " + package);
    if (!out.write(*stub) || !out.write(mode_block) || !out.write(std::string_view("\0", 1)) ||
        !out.write(Bytes(blocks::kPayloadStart) + "\x01")) {
      return fail("cannot write the package (disk full?)");
    }
    if (auto r = copy_into(out, archive, 0, payload_in_package); !r) return std::unexpected(r.error());
    if (!out.write(Bytes(blocks::kPayloadEnd) + "\x01") || !out.write(config_block)) {
      return fail("cannot write the package (disk full?)");
    }
  }

  for (std::uint64_t i = 1; i <= volumes; ++i) {
    StdioFile out(work->file(volume_name("volume", i)), StdioFile::Mode::create);
    const std::uint64_t from = (i - 1) * *o.volume_size;
    const std::uint64_t n = std::min(*o.volume_size, *archive_size - from);
    if (!out.is_open()) return fail("cannot write a volume in " + work->file(""));
    if (auto r = copy_into(out, archive, from, n); !r) return std::unexpected(r.error());
  }

  std::string finished = package;
  if (o.sign_pfx) {
    finished = work->file("signed.exe");
    if (auto r = sign(o, package, finished); !r) return std::unexpected(r.error());
  }
  if (auto r = verify_blocks(finished, package_size, o.sign_pfx.has_value(), *config); !r) {
    return std::unexpected(r.error());
  }
  if (interrupted()) return fail("interrupted");

  // Into place: the volumes first, so a package never points at volumes that are not there yet;
  // stale volumes of an earlier, larger build are removed.
  for (std::uint64_t i = 1; i <= volumes; ++i) {
    const std::string target = (out_dir / volume_name(volume_base, i)).string();
    if (auto r = move_into_place(work->file(volume_name("volume", i)), target); !r) return std::unexpected(r.error());
    report.volumes.push_back(target);
  }
  if (volumes) {
    for (std::uint64_t i = volumes + 1; i <= kMaxVolumes; ++i) {
      std::error_code ec;
      if (!fs::remove(out_dir / volume_name(volume_base, i), ec)) break;
    }
  }
  if (auto r = move_into_place(finished, o.output); !r) return std::unexpected(r.error());
  auto size = file_size(o.output);
  report.package_size = size.value_or(0);
  return report;
}

}  // namespace qvx::mksetup
