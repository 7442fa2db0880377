// mksetup: the package builder and its configuration authoring helpers. See README.md,
// "Building a setup package", for the whole story.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "core/compressed_data.h"
#include "dll_calls.h"
#include "init.h"
#include "output_files.h"
#include "package.h"
#include "preview.h"
#include "readme_record.h"
#include "registry_entries.h"

namespace qvx::mksetup {
namespace {

// Goes to stdout with exit code 0 when help is asked for, and to stderr behind the message when
// the command line is wrong. The parser does not read this text: what a command accepts is the
// list of names its run function hands to parse().
constexpr const char* kUsage =
    "usage:\n"
    "  mksetup --stub STUB.exe --config CONFIG_DIR --payload PAYLOAD_DIR -o SETUP.exe\n"
    "          [--level 0-9] [--volume-size BYTES] [--key TEXT] [--payload-password PW]\n"
    "          [--encoding utf-8|gbk] [--sign PFX --pass-file FILE]\n"
    "  mksetup init DIR [--name NAME] [--payload DIR]\n"
    "  mksetup preview CONFIG_DIR --payload DIR -o FOLDER [--payload-password PW]\n"
    "          [--stub STUB.exe] [--driver wizard_driver.exe] [--encoding utf-8|gbk]\n"
    "  mksetup registry ENTRIES.txt -o QVXREG.db\n"
    "  mksetup dlls CALLS.txt -o CONFIG_DIR\n"
    "  mksetup readme README.txt --into data.ini [--encoding utf-8|gbk]\n"
    "\n"
    "  --level          payload compression, 0 (stored) to 9; default 5\n"
    "  --volume-size    put the payload into volumes <product name>.001, .002, ... of this\n"
    "                   many bytes beside SETUP.exe (k, m, g suffixes: KiB, MiB, GiB)\n"
    "  --key            the KEY 250 text to derive the configuration password from,\n"
    "                   instead of the one read from the stub\n"
    "  --payload-password  encrypt the payload archive with this password\n"
    "  --encoding       how data.ini, GUItext.ini and variable.ini are written; default utf-8\n"
    "  --sign           sign the package with this PKCS#12 file (osslsigncode)\n"
    "  --pass-file      file holding the PKCS#12 password\n"
    "  --no-check       build without checking the configuration first (see mksetup check)\n";

// A mistake in the command line itself. The run functions return it as the error side of
// std::expected, and main() answers with the usage text and exit code 2. Failures of the work go
// through report_error() instead and come back as an ordinary exit code 1.
struct Usage {
  std::string message;
};

// Options as name -> value; positional arguments in order. Every option takes a value, given as
// "--name value" or "--name=value".
struct Args {
  // Keyed by the name with its dashes. "--output" is stored as "-o", so look it up under "-o".
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
};

// Reads argv from index `first`: 2 behind a subcommand, 1 for a build, which has no command word.
// `known` must list both "-o" and "--output" where both are allowed, because names are checked as
// typed, before the two are merged. A lone "-" counts as positional.
std::expected<Args, Usage> parse(int argc, char** argv, int first,
                                 const std::vector<std::string>& known) {
  Args a;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-') {
      std::string name = arg;
      std::optional<std::string> value;
      // Only the first "=" splits, so "--key=a=b" gives the value "a=b". The short form is not
      // split: "-o=x" is looked up whole and refused as unknown.
      if (const auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
      if (std::ranges::find(known, name) == known.end()) return std::unexpected(Usage{"unknown option " + name});
      if (!value) {
        if (i + 1 >= argc) return std::unexpected(Usage{name + " needs a value"});
        // The next argument is taken as it stands, even when it begins with a dash, so a password
        // such as "-x" can be given this way. The increment keeps the loop from reading it again
        // as an option.
        value = argv[++i];
      }
      // emplace does not replace an existing entry, which is how a repeat is noticed. Since both
      // spellings share one key, "-o a --output b" is refused too.
      if (!a.options.emplace(name == "--output" ? "-o" : name, *value).second) {
        return std::unexpected(Usage{name + " is given twice"});
      }
    } else {
      a.positional.push_back(arg);
    }
  }
  return a;
}

// nullopt means the option was not given; "--name=" gives an empty string instead. Callers rely on
// the difference.
std::optional<std::string> option(const Args& a, const std::string& name) {
  const auto it = a.options.find(name);
  if (it == a.options.end()) return std::nullopt;
  return it->second;
}

// Only the listed spellings match; other mixtures of case, such as "Utf-8", are a usage error.
std::expected<Encoding, Usage> encoding_of(const Args& a) {
  const std::string e = option(a, "--encoding").value_or("utf-8");
  if (e == "utf-8" || e == "utf8" || e == "UTF-8") return Encoding::utf8;
  if (e == "gbk" || e == "GBK" || e == "cp936") return Encoding::gbk;
  return std::unexpected(Usage{"--encoding must be utf-8 or gbk"});
}

// A decimal number with an optional one-letter binary suffix: "64k" reads 64, shifts by 10 and
// gives 65536. from_chars takes no leading blank or sign for an unsigned type, so "-1" and " 5"
// are refused, as is anything longer behind the digits, such as "64kb". Zero passes here;
// volume_count() refuses it later.
std::optional<std::uint64_t> parse_size(std::string_view s) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr == s.data()) return std::nullopt;
  std::string_view suffix(r.ptr, static_cast<std::size_t>(s.data() + s.size() - r.ptr));
  unsigned shift = 0;
  if (suffix == "k" || suffix == "K") {
    shift = 10;
  } else if (suffix == "m" || suffix == "M") {
    shift = 20;
  } else if (suffix == "g" || suffix == "G") {
    shift = 30;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  // Tested before shifting, because the shift would silently drop high bits. For "g" the limit is
  // 17179869183 (2^34 - 1); one more would need 2^64 bytes.
  if (shift && v > (UINT64_MAX >> shift)) return std::nullopt;
  return v << shift;
}

// Returns the exit code, so a run function can report and leave in one statement. Being an int and
// not a Usage, the result does not bring up the usage text.
int report_error(const Error& e) {
  std::fprintf(stderr, "mksetup: %s\n", e.message.c_str());
  return 1;
}

// Empty for a bare file name: "lists/a.txt" gives "lists", "a.txt" gives "".
std::string folder_of(const std::string& file) {
  return std::filesystem::path(file).parent_path().string();
}

std::expected<int, Usage> run_registry(int argc, char** argv) {
  auto a = parse(argc, argv, 2, {"-o", "--output"});
  if (!a) return std::unexpected(a.error());
  const auto out = option(*a, "-o");
  if (a->positional.size() != 1 || !out) return std::unexpected(Usage{"registry needs ENTRIES.txt and -o QVXREG.db"});
  const std::string& list = a->positional[0];
  auto text = read_file(list);
  if (!text) return report_error(text.error());
  auto records = registry_records(*text, list, folder_of(list));
  if (!records) return report_error(records.error());
  // Reached only when the whole list was converted, so an error in the list leaves an existing
  // output file as it was.
  if (auto r = write_file_atomically(*out, compress_data(*records)); !r) return report_error(r.error());
  return 0;
}

std::expected<int, Usage> run_dlls(int argc, char** argv) {
  auto a = parse(argc, argv, 2, {"-o", "--output"});
  if (!a) return std::unexpected(a.error());
  const auto out = option(*a, "-o");
  if (a->positional.size() != 1 || !out) return std::unexpected(Usage{"dlls needs CALLS.txt and -o CONFIG_DIR"});
  const std::string& list = a->positional[0];
  std::error_code ec;
  if (!std::filesystem::is_directory(*out, ec)) return report_error(Error{"folder not found: " + *out});
  auto text = read_file(list);
  if (!text) return report_error(text.error());
  // Both contents are complete before the first of the two files is written, so an error in the
  // list changes neither.
  auto files = dll_call_files(*text, list, folder_of(list));
  if (!files) return report_error(files.error());
  const std::filesystem::path dir(*out);
  if (auto r = write_file_atomically((dir / "QVXDLL.db").string(), files->db); !r) return report_error(r.error());
  if (auto r = write_file_atomically((dir / "QVXDLL_s.ini").string(), files->ini); !r) return report_error(r.error());
  return 0;
}

std::expected<int, Usage> run_readme(int argc, char** argv) {
  auto a = parse(argc, argv, 2, {"--into", "--encoding"});
  if (!a) return std::unexpected(a.error());
  const auto into = option(*a, "--into");
  if (a->positional.size() != 1 || !into) return std::unexpected(Usage{"readme needs README.txt and --into data.ini"});
  auto encoding = encoding_of(*a);
  if (!encoding) return std::unexpected(encoding.error());
  auto text = read_file(a->positional[0]);
  if (!text) return report_error(text.error());
  auto ini = read_file(*into);
  if (!ini) return report_error(ini.error());
  // data.ini is both input and output here. The new text is built in memory from the old one and
  // then replaces the file in a single rename, so a failure on the way keeps the old data.ini.
  auto updated = with_readme(*ini, *text, *encoding, a->positional[0]);
  if (!updated) return report_error(updated.error());
  if (auto r = write_file_atomically(*into, *updated); !r) return report_error(r.error());
  return 0;
}

std::expected<int, Usage> run_check(int argc, char** argv) {
  auto a = parse(argc, argv, 2, {"--payload", "--payload-password", "--encoding"});
  if (!a) return std::unexpected(a.error());
  if (a->positional.size() != 1) return std::unexpected(Usage{"check needs CONFIG_DIR"});
  auto encoding = encoding_of(*a);
  if (!encoding) return std::unexpected(encoding.error());
  const CheckOptions o{a->positional[0], option(*a, "--payload"), *encoding, option(*a, "--payload-password")};
  // report_diagnostics() returning true means the configuration passes. The same reading of its
  // result decides in run_build() whether to go on.
  return report_diagnostics(check_configuration(o)) ? 0 : 1;
}

std::expected<int, Usage> run_init(int argc, char** argv) {
  auto a = parse(argc, argv, 2, {"--name", "--payload"});
  if (!a) return std::unexpected(a.error());
  if (a->positional.size() != 1) return std::unexpected(Usage{"init needs DIR"});
  auto report = init_configuration({a->positional[0], option(*a, "--name"), option(*a, "--payload")});
  if (!report) return report_error(report.error());
  for (const std::string& f : report->written) std::printf("mksetup: wrote %s\n", f.c_str());
  if (report->main_program.empty()) {
    std::printf("mksetup: no main program found; set \"%s\" in data.ini\n", shown("包内的程序名").c_str());
  } else {
    std::printf("mksetup: main program: %s\n", report->main_program.c_str());
  }
  std::printf("next: mksetup check %s --payload PAYLOAD_DIR\n", report->config_dir.c_str());
  return 0;
}

std::expected<int, Usage> run_preview(int argc, char** argv) {
  auto a = parse(argc, argv, 2,
                 {"--payload", "-o", "--output", "--payload-password", "--stub", "--driver", "--encoding", "--dpi"});
  if (!a) return std::unexpected(a.error());
  const auto payload = option(*a, "--payload");
  const auto out = option(*a, "-o");
  if (a->positional.size() != 1 || !payload || !out) {
    return std::unexpected(Usage{"preview needs CONFIG_DIR, --payload DIR and -o FOLDER"});
  }
  auto encoding = encoding_of(*a);
  if (!encoding) return std::unexpected(encoding.error());
  PreviewOptions o{a->positional[0], *payload, *out, option(*a, "--stub"), option(*a, "--driver"),
                   option(*a, "--payload-password"), *encoding};
  // Set only when given, so that otherwise the default of PreviewOptions stays.
  if (const auto dpi = option(*a, "--dpi")) o.dpis = *dpi;
  std::error_code ec;
  // The path of the running program, which preview() is given. argv[0] is the fallback when /proc
  // cannot be read; it may be just the name typed in the shell.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (auto r = preview(o, ec ? std::string(argv[0]) : self); !r) return report_error(r.error());
  return 0;
}

std::expected<int, Usage> run_build(int argc, char** argv) {
  // The one option without a value.
  std::vector<char*> rest(argv, argv + argc);
  // Taken out before parse(), which would otherwise use the argument behind it as its value.
  // erase_if returns how many it removed, so giving it more than once does no harm.
  const bool no_check = std::erase_if(rest, [](const char* arg) { return std::string_view(arg) == "--no-check"; }) > 0;
  argc = static_cast<int>(rest.size());
  argv = rest.data();
  auto a = parse(argc, argv, 1,
                 {"--stub", "--config", "--payload", "-o", "--output", "--level", "--volume-size", "--key",
                  "--payload-password", "--encoding", "--sign", "--pass-file"});
  if (!a) return std::unexpected(a.error());
  if (!a->positional.empty()) return std::unexpected(Usage{"unexpected argument " + a->positional[0]});
  BuildOptions o;
  // Each required option is tied to the field it fills. The first one missing in this order is the
  // one reported, and an empty value, as in "--stub=", counts as missing.
  for (auto [name, field] : {std::pair{"--stub", &o.stub}, {"--config", &o.config_dir},
                             {"--payload", &o.payload_dir}, {"-o", &o.output}}) {
    const auto v = option(*a, name);
    if (!v || v->empty()) return std::unexpected(Usage{std::string(name) + " is required"});
    *field = *v;
  }
  if (const auto level = option(*a, "--level")) {
    // Exactly one digit, so "10" and "05" are refused; '7' - '0' gives level 7.
    if (level->size() != 1 || (*level)[0] < '0' || (*level)[0] > '9') {
      return std::unexpected(Usage{"--level must be 0 to 9"});
    }
    o.level = (*level)[0] - '0';
  }
  if (const auto size = option(*a, "--volume-size")) {
    o.volume_size = parse_size(*size);
    if (!o.volume_size) return std::unexpected(Usage{"--volume-size must be a number of bytes (k, m, g suffixes allowed)"});
  }
  // Handed on as optionals, because absence has a meaning in build_package(): without a key it
  // reads the stub's resource, and without a payload password it calls 7zz. It also checks that
  // --sign and --pass-file come together.
  o.key = option(*a, "--key");
  o.payload_password = option(*a, "--payload-password");
  o.sign_pfx = option(*a, "--sign");
  o.pass_file = option(*a, "--pass-file");
  auto encoding = encoding_of(*a);
  if (!encoding) return std::unexpected(encoding.error());
  o.encoding = *encoding;

  // The check gets the same folders, encoding and password as the build. --no-check skips only
  // this step; build_package() still makes its own tests of paths, stub and sizes.
  if (!no_check) {
    const CheckOptions check{o.config_dir, o.payload_dir, o.encoding, o.payload_password};
    if (!report_diagnostics(check_configuration(check))) {
      std::fputs("mksetup: the configuration has errors; nothing was built (--no-check builds anyway)\n", stderr);
      return 1;
    }
  }
  auto report = build_package(o);
  if (!report) return report_error(report.error());
  std::printf("mksetup: wrote %s (%llu bytes: stub %llu, payload archive %llu%s, configuration %llu)\n",
              o.output.c_str(), static_cast<unsigned long long>(report->package_size),
              static_cast<unsigned long long>(report->stub_size),
              static_cast<unsigned long long>(report->payload_size),
              report->volumes.empty() ? "" : " in volumes",
              static_cast<unsigned long long>(report->config_size));
  for (const std::string& v : report->volumes) std::printf("mksetup: wrote %s\n", v.c_str());
  return 0;
}

}  // namespace
}  // namespace qvx::mksetup

int main(int argc, char** argv) {
  using namespace qvx::mksetup;
  // Comes before any work, so that an interrupt sets a flag and the work folders are still removed
  // on the way out.
  install_interrupt_handlers();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::expected<int, Usage> rc;
  if (command == "registry") {
    rc = run_registry(argc, argv);
  } else if (command == "dlls") {
    rc = run_dlls(argc, argv);
  } else if (command == "readme") {
    rc = run_readme(argc, argv);
  } else if (command == "check") {
    rc = run_check(argc, argv);
  } else if (command == "init") {
    rc = run_init(argc, argv);
  } else if (command == "preview") {
    rc = run_preview(argc, argv);
  } else {
    // Anything that is not a known command is read as a build. A mistyped word alone ends as
    // "unexpected argument", and a call without arguments as "--stub is required".
    rc = run_build(argc, argv);
  }
  if (!rc) {
    std::fprintf(stderr, "mksetup: %s\n%s", rc.error().message.c_str(), kUsage);
    return 2;
  }
  // 130 is the shell's code for a program ended by SIGINT (128 + 2), used here for any of the
  // handled signals. A command that still succeeded keeps its 0.
  if (*rc != 0 && interrupted()) return 130;
  return *rc;
}
