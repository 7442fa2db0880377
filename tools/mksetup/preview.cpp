/*
 * Builds a package from the configuration in a temporary folder, then hands it to a script that
 * walks its pages under Wine and puts the result in the output folder. The tools are looked up
 * first, then the configuration is checked, then the package is built, and a failure at any of
 * these steps ends the preview before the script starts. The temporary folder also holds the
 * script's Wine folder, so it must last until the script has returned.
 */
#include "preview.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "check.h"
#include "config_files.h"
#include "core/config_names.h"
#include "core/ini.h"
#include "package.h"
#include "process.h"

namespace qvx::mksetup {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both come back as an empty string, which first_file passes
// over.
std::string from_env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The first candidate that is an existing file.
std::string first_file(std::initializer_list<std::string> candidates) {
  std::error_code ec;
  for (const std::string& c : candidates) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    if (!c.empty() && fs::is_regular_file(c, ec)) return c;
  }
  return {};
}

// A temporary folder of our own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable string. On failure path_ stays
    // empty, which the caller must test.
    std::string templ = (fs::temp_directory_path() / "mksetup-preview-XXXXXX").string();
    if (::mkdtemp(templ.data())) path_ = templ;
  }
  ~TempFolder() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

Result<> preview(const PreviewOptions& o, const std::string& self) {
  // With self as /src/build/native/bin/mksetup, bin is /src/build/native/bin and win64 becomes
  // /src/build/win64/bin.
  const fs::path bin = fs::path(self).parent_path();
  // The build trees lie side by side: build/native/bin/mksetup, build/win64/bin/setup-stub.exe.
  const fs::path win64 = bin.parent_path().parent_path() / "win64" / "bin";
  // A stub named in the options has no fallback: if it is not a file, it is reported as missing
  // instead of another one being used quietly. The driver follows the same rule.
  const std::string stub =
      o.stub ? first_file({*o.stub}) : first_file({from_env("QVX_STUB"), (win64 / "setup-stub.exe").string()});
  const std::string driver = o.driver ? first_file({*o.driver})
                                      : first_file({from_env("QVX_WIZARD_DRIVER"), (win64 / "wizard_driver.exe").string()});
  const std::string wine = first_file({from_env("WINE"), "/usr/lib/wine/wine64", find_program("wine64"), find_program("wine")});
  const std::string wineserver = first_file({from_env("WINESERVER"), "/usr/lib/wine/wineserver", find_program("wineserver")});
  const std::string script = first_file({(bin / "mksetup-preview-pages").string()});
  const std::string bash = find_program("bash");

  // Gathers everything that is missing, so that one run names it all.
  std::string missing;
  auto need = [&](const std::string& found, const std::string& what) {
    if (found.empty()) missing += "\n  " + what;
  };
  need(stub, "the x86_64 stub setup-stub.exe (./dev build win64, or --stub)");
  need(driver, "the wizard driver wizard_driver.exe (./dev build win64, or --driver)");
  need(wine, "Wine's wine64 (./dev deps installs it)");
  need(wineserver, "Wine's wineserver (./dev deps installs it)");
  need(find_program("Xvfb"), "Xvfb, the virtual X display (./dev deps installs it)");
  need(find_program("import"), "ImageMagick's import, which takes the pictures (./dev deps installs it)");
  need(script, "the page-walk script mksetup-preview-pages beside mksetup (build mksetup with CMake)");
  need(bash, "bash");
  if (!missing.empty()) return fail("preview cannot run; missing:" + missing);

  std::error_code ec;
  fs::create_directories(o.out_dir, ec);
  if (ec) return fail("cannot make " + o.out_dir + ": " + ec.message());

  // The package as a build makes it, checked first.
  if (!report_diagnostics(check_configuration({o.config_dir, o.payload_dir, o.encoding, o.payload_password}))) {
    return fail("the configuration has errors; fix them first");
  }
  // Declared here so that the folder outlives both the build and the script, and is removed on
  // each return below.
  TempFolder work;
  if (work.path().empty()) return fail("cannot make a temporary folder");
  BuildOptions build;
  build.stub = stub;
  build.config_dir = o.config_dir;
  build.payload_dir = o.payload_dir;
  build.output = work.path() + "/Setup.exe";
  // Lower than the default of 5; this package is deleted with the work folder.
  build.level = 1;
  build.payload_password = o.payload_password;
  build.encoding = o.encoding;
  if (auto r = build_package(build); !r) return std::unexpected(r.error());

  bool asks_password = false;
  // The script is told whether the main section sets an install password, not what it is.
  if (auto files = load_configuration(o.config_dir, o.encoding)) {
    asks_password = !ini::get_value(data_ini(*files).content, config_names::kMainSection,
                                    config_names::kInstallPassword).empty();
  }
  std::vector<std::string> argv = {bash, script, build.output, driver, fs::absolute(o.out_dir).string(),
                                   work.path() + "/wine", asks_password ? "yes" : "no"};
  // The script takes its arguments by position, so this optional one has to come last.
  if (o.payload_password) argv.push_back(*o.payload_password);
  std::vector<std::string> env = {"WINE=" + wine, "WINESERVER=" + wineserver, "PREVIEW_DPIS=" + o.dpis};
  // The zh_CN.UTF-8 locale that ./dev deps compiles: Wine needs it for Chinese file names.
  const std::string locale = from_env("QVX_LOCPATH").empty() ? from_env("HOME") + "/.cache/qvxsetup/locale" : from_env("QVX_LOCPATH");
  // Passed on only when the compiled locale is there; the error code makes a missing folder a
  // plain no.
  if (fs::is_directory(locale + "/zh_CN.UTF-8", ec)) env.push_back("LOCPATH=" + locale);
  // Shows the script's output as it arrives; without the flush it could sit in the buffer until
  // the end.
  auto run = run_program(argv, {}, env, [](std::string_view out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  });
  if (!run) return std::unexpected(run.error());
  // The script ran but reported failure; its error text is added when there is any.
  if (run->exit_code != 0) return fail("the page walk did not finish (exit code " + std::to_string(run->exit_code) + ")" +
                                       (run->errors.empty() ? "" : ":\n" + run->errors));
  std::printf("mksetup: the pages are in %s/index.html\n", fs::absolute(o.out_dir).string().c_str());
  return {};
}

}  // namespace qvx::mksetup
