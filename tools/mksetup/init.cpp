/*
 * Creates a starter configuration: a config folder with data.ini, variable.ini and two pictures,
 * and next to it the licence text and a registry list to edit. init_configuration first settles
 * the product name, because the main program is guessed by it and both are written into data.ini.
 * Texts are composed in GBK and passed through shown() before they are written. The checks on the
 * folders and the name come before the first folder is made, so a refused name leaves nothing
 * behind.
 */
#include "init.h"

#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "output_files.h"
#include "picture_info.h"
#include "readme_record.h"

namespace qvx::mksetup {
namespace {

namespace fs = std::filesystem;

std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Tests how the stem begins, and expects it in lower case already: "setup_x64" and "updater" count
// as helpers, "mysetup" does not.
bool is_helper(const std::string& stem) {
  for (std::string_view p : {"unins", "setup", "install", "update", "vc_redist", "vcredist", "crash"}) {
    if (stem.starts_with(p)) return true;
  }
  return false;
}

// data.ini in GBK (name and main program given in GBK too). Comment lines hold no "=": the
// installer's reader would take such a line for a key.
std::string data_ini(const std::string& name, const std::string& main) {
  std::string s =
      "; Starter configuration written by mksetup init. Every key is described in\n"
      "; docs/configuration.md. Lines starting with a semicolon are comments and must hold no\n"
      "; equals sign. Check with mksetup check, look at the pages with mksetup preview.\n"
      "[Zorv软件安装配置]\n"
      "; The product as the wizard names it\n"
      "Zorv软件名称=" + name + "\n"
      "软件版本=1.0\n"
      "公司名称=" + name + "\n"
      "; The main program, relative to the install folder\n"
      "包内的程序名=" + main + "\n"
      "; The proposed install folder (a repeated setup proposes the earlier one)\n"
      "安装位置=%ProgramFiles%\\" + name + "\n"
      "; Appended to a folder picked with the browse button\n"
      "浏览目录自动添加=" + name + "\n"
      "自动添加路径=真\n"
      "; 1 writes the uninstaller and the entry among the installed programs\n"
      "是否生成卸载程序=1\n"
      "; 正常安装 (the pages), 直接安装 (straight to installing) or 后台安装 (no window)\n"
      "安装模式=正常安装\n"
      "安装后是否显示完成界面=真\n"
      "; Initial ticks of the desktop shortcut, the start-menu group and quick launch\n"
      "基本组件勾选=真，真，假\n"
      "\n"
      "[界面_可视]\n"
      "选择组件可视=真\n"
      "浏览目录可视=真\n"
      "\n"
      "[新建快捷方式参数]\n"
      "; How many shortcuts; each has the keys below with its number behind the name\n";
  // Counts the shortcuts as they are added. They are collected in a string of their own because
  // the count is written before them.
  int n = 0;
  std::string shortcuts;
  // Raises n first, so the keys are numbered from 1 without gaps and the last number equals the
  // count.
  auto shortcut = [&](const std::string& label, const std::string& target, const std::string& where,
                      const std::string& icon) {
    const std::string i = std::to_string(++n);
    shortcuts += "参数快捷方式名" + i + "=" + label + "\n" + "参数文件名" + i + "=" + target + "\n" + "参数生成位置" + i + "=" +
                 where + "\n" + "参数是否卸载" + i + "=真\n" + "快捷方式图标" + i + "=" + icon + "\n" + "快捷方式描述" + i +
                 "=" + label + "\n";
  };
  if (!main.empty()) {
    shortcut(name, main, "%Desktop%", main);
    shortcut(name, main, "%MenuDir%\\" + name, main);
  }
  // The uninstall shortcut is added in either case, so the count is 3 with a main program and 1
  // without.
  shortcut("卸载 " + name, "%Uninst.exe%", "%MenuDir%\\" + name, "");
  s += "欲运行的次数=" + std::to_string(n) + "\n" + shortcuts;
  s += "\n"
       "[完成后选项_主运行程序]\n"
       "; Offer to start the main program on the finished page\n"
       "显示=" + std::string(main.empty() ? "假" : "真") + "\n";
  return s;
}

// Written in GBK like data.ini, with the data of each variable left empty.
constexpr const char* kVariableIni =
    "[%ProductName%]\n数据=\n"
    "[%Version%]\n数据=\n"
    "[%ProgramFiles%]\n数据=\n"
    "[%Desktop%]\n数据=\n"
    "[%MenuDir%]\n数据=\n";

// The licence text in GBK.
std::string licence(const std::string& name) {
  return name + " 最终用户许可协议\n"
         "\n"
         "请在这里写入许可协议的正文。\n"
         "\n"
         "Write the licence text here, then put it into the package's configuration with\n"
         "  mksetup readme licence.txt --into config/data.ini\n";
}

// Every line starts with "#", so the list holds an example but no live entry. The text is plain
// ASCII and needs no shown().
constexpr const char* kRegistryList =
    "# Registry values written at installation, for: mksetup registry registry.txt -o config/QVXREG.db\n"
    "# One value per line, fields separated by tabs: path, name, type, data, remove (yes or no).\n"
    "# Types: REG_SZ, REG_DWORD, REG_BINARY, or file (a .reg file to import). %InstallPath% is the\n"
    "# install folder. Example (with tabs):\n"
    "# HKEY_CURRENT_USER\\Software\\Product    InstallDir    REG_SZ    %InstallPath%    yes\n";

}  // namespace

// Looks only at the .exe files directly in the folder. A program whose name contains the product
// name wins over a larger one: for product "Foo", foo-app.exe is chosen even beside a bigger
// tool.exe. The result is a bare file name, or empty when no candidate is left.
std::string guess_main_program(const std::string& payload_dir, const std::string& product) {
  std::error_code ec;
  std::vector<fs::path> programs;
  for (fs::directory_iterator it(payload_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && lower_ascii(it->path().extension().string()) == ".exe") programs.push_back(it->path());
  }
  // Directory order is unspecified. Sorting makes the first name match, and the choice between
  // equal sizes, the same on each run.
  std::ranges::sort(programs);
  std::erase_if(programs, [](const fs::path& p) { return is_helper(lower_ascii(p.stem().string())); });
  if (programs.empty()) return {};
  const std::string want = lower_ascii(product);
  for (const fs::path& p : programs) {
    // An empty product name is excluded because find would report it in every stem.
    if (!want.empty() && lower_ascii(p.stem().string()).find(want) != std::string::npos) return p.filename().string();
  }
  // The largest program is most likely the product itself.
  const auto largest = std::ranges::max_element(programs, {}, [](const fs::path& p) {
    std::error_code e;
    return fs::file_size(p, e);
  });
  return largest->filename().string();
}

Result<InitReport> init_configuration(const InitOptions& o) {
  const fs::path dir(o.dir);
  const fs::path config = dir / "config";
  std::error_code ec;
  // An existing but empty config folder is accepted.
  if (fs::exists(config, ec) && !fs::is_empty(config, ec)) {
    return fail(config.string() + " already holds a configuration; init writes only into a new one");
  }
  if (o.payload_dir && !fs::is_directory(*o.payload_dir, ec)) return fail("payload folder not found: " + *o.payload_dir);
  std::string name = o.name.value_or("");
  // The last part of the payload path serves as the name: "dist/MyApp" gives MyApp. A path ending
  // in a slash gives an empty name here and falls through to the next step.
  if (name.empty() && o.payload_dir) name = fs::path(*o.payload_dir).lexically_normal().filename().string();
  // "." and "payload" say nothing about the product, so the name of the target folder is used,
  // made absolute first so that a relative "." still yields one. This also replaces such a name
  // given by the caller.
  if (name.empty() || name == "." || name == "payload") name = fs::absolute(dir, ec).lexically_normal().filename().string();
  if (name.empty()) name = "Product";
  for (unsigned char c : name) {
    // Besides the characters Windows forbids in file names, this refuses "=", "[" and "]", which
    // have a meaning in INI lines. Going byte by byte is enough, as the bytes of a multi-byte
    // UTF-8 character are all 0x80 or above.
    if (c < 0x20 || std::string_view("\\/:*?\"<>|=[]").find(static_cast<char>(c)) != std::string_view::npos) {
      return fail("the product name \"" + name + "\" cannot name a folder (it holds \\ / : * ? \" < > | = [ ] or a control character)");
    }
  }
  Text name_gbk;
  if (!utf8_to_gbk(name, name_gbk)) return fail("the product name \"" + name + "\" has a character without a GBK form");

  InitReport report;
  report.config_dir = config.string();
  report.main_program = o.payload_dir ? guess_main_program(*o.payload_dir, name) : "";
  Text main_gbk;
  // A program name without a GBK form does not stop init; the report then names no main program.
  if (!utf8_to_gbk(report.main_program, main_gbk)) report.main_program.clear();
  fs::create_directories(config, ec);
  if (ec) return fail("cannot make " + config.string() + ": " + ec.message());

  // The same text goes into data.ini as its readme record and beside the config folder as
  // licence.txt, so the two agree at the start.
  const std::string licence_text = shown(licence(name_gbk));
  auto with_licence = with_readme(shown(data_ini(name_gbk, main_gbk)), licence_text, Encoding::utf8, "licence.txt");
  if (!with_licence) return std::unexpected(with_licence.error());
  const std::pair<fs::path, std::string> files[] = {
      {config / "data.ini", *with_licence},
      {config / "variable.ini", shown(kVariableIni)},
      {config / shown("界面图片.jpg"), gradient_bmp(164, 288, 0x1D4E89, 0x5AA3E0)},
      {config / shown("界面小图片.jpg"), gradient_bmp(134, 53, 0xFFFFFF, 0xD6E4F2)},
      {dir / "licence.txt", licence_text},
      {dir / "registry.txt", kRegistryList},
  };
  for (const auto& [path, content] : files) {
    // The first failed write ends the run and leaves the files before it in place. Once data.ini
    // is written, the config folder is no longer empty and has to be cleared before init runs
    // again.
    if (auto r = write_file_atomically(path.string(), content); !r) return std::unexpected(r.error());
    report.written.push_back(path.string());
  }
  return report;
}

}  // namespace qvx::mksetup
