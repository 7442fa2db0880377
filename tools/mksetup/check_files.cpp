/*
 * Checks a configuration folder and what its texts refer to, and adds each problem to the Findings
 * the caller passes in. list_configuration sorts the folder's files by role into a
 * ConfigurationFiles, which the picture and variable checks need, so it has to run before them.
 * Settings are looked up with DataIni::find in a map keyed by value_id, so whatever fills that map
 * must build its keys with the same function. Variable names keep their percent signs throughout:
 * a section name of variable.ini is compared whole with a use such as %Name% in a text.
 */
#include "check_files.h"

#include <algorithm>
#include <set>

#include "core/config_limits.h"
#include "core/config_names.h"
#include "core/md5_text.h"
#include "core/text.h"
#include "output_files.h"
#include "picture_info.h"

namespace qvx::mksetup::check {
namespace {

namespace fs = std::filesystem;
namespace names = config_names;

// Changes only A to Z and leaves bytes from 0x80 up alone, so UTF-8 characters stay intact and the
// result does not depend on the locale.
std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Cuts at the last dot: "a.b.jpg" gives "a.b". Without a dot rfind returns npos and the whole name
// comes back.
std::string stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// What a text names in the payload: backslashes as slashes, no leading "./" or "\".
std::string payload_path(std::string v) {
  // Slashes are unified first because the two prefix loops below only know the forward one:
  // ".\bin\a.exe" becomes "./bin/a.exe" and then "bin/a.exe".
  std::ranges::replace(v, '\\', '/');
  while (v.starts_with("./")) v.erase(0, 2);
  while (v.starts_with("/")) v.erase(0, 1);
  return v;
}

// True for a drive ("C:\x") or a network path ("\\server\x"). One leading backslash does not count
// as absolute; payload_path strips it.
bool is_absolute(std::string_view v) {
  return (v.size() >= 2 && v[1] == ':') || v.starts_with("\\\\") || v.starts_with("//");
}

// The program of a command line: up to the closing quote when it starts with one, else up to
// the first blank (the installer's launcher splits it so).
std::string program_of(std::string_view command) {
  if (command.starts_with('"')) {
    // The search starts at 1 to pass the opening quote, and close - 1 is the length between the
    // quotes: "\"my app.exe\" /s" gives "my app.exe". Without a closing quote the rest of the
    // command is taken.
    const std::size_t close = command.find('"', 1);
    return std::string(command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(command.substr(0, command.find(' ')));
}

// The sections of variable.ini: name, the value under 数据, and where each stands.
struct VariableDef {
  std::string name;
  std::string value;
  std::size_t line = 0, column = 0;              // of the section name
  // A value_line of 0 means that no value has been seen for this section; variable_defs relies on
  // it to tell a missing value from an empty one.
  std::size_t value_line = 0, value_column = 0;  // of the value
};

// Returns the sections in file order, repeated ones included. With findings null it only collects,
// so that the payload check can read the same file again without reporting its unknown keys twice.
std::vector<VariableDef> variable_defs(const TextFile& file, Findings* findings) {
  std::vector<VariableDef> defs;
  for (const IniLine& l : ini_lines(file.text)) {
    if (l.text.empty()) continue;
    const Position at = position_of(file.text, l.name_offset);
    if (l.is_section) {
      defs.push_back({std::string(l.name), "", at.line, at.column, 0, 0});
      continue;
    }
    // A key before the first section belongs to no variable, and defs.back() would be invalid
    // there.
    if (!l.value || defs.empty()) continue;
    if (iequals_ascii(l.name, nm(names::kVariableValueKey))) {
      // The first value of a section wins. Testing the line instead of the text makes an empty
      // first value count too.
      if (defs.back().value_line == 0) {
        const Position v = position_of(file.text, l.value_offset);
        defs.back().value = std::string(*l.value);
        defs.back().value_line = v.line;
        defs.back().value_column = v.column;
      }
    } else if (findings) {
      findings->error(file.path, at.line, at.column,
                      "unknown key " + std::string(l.name) + "; a variable's value is under " + nm(names::kVariableValueKey));
    }
  }
  return defs;
}

// Compares exactly, letter case included, and expects the name with its percent signs.
bool is_builtin(std::string_view name) {
  return std::ranges::any_of(names::kBuiltinVariables, [&](std::string_view b) { return nm(b) == name; });
}

bool is_late(std::string_view name) {
  return std::ranges::any_of(names::kLatePlaceholders, [&](std::string_view b) { return nm(b) == name; });
}

// Every %Name% of a text with its offset. A name holds no blanks, slashes, colons or quotes and
// at least one letter, so "100%" or "50% to 80%" is no variable.
std::vector<std::pair<std::string, std::size_t>> variable_uses(std::string_view text) {
  std::vector<std::pair<std::string, std::size_t>> uses;
  for (std::size_t at = text.find('%'); at != std::string_view::npos;) {
    const std::size_t close = text.find('%', at + 1);
    if (close == std::string_view::npos) break;
    const std::string_view inner = text.substr(at + 1, close - at - 1);
    // The limit of 64 counts bytes, not characters. Bytes from 0x80 up pass as letters below, so a
    // name written wholly in Chinese is accepted.
    const bool plausible = !inner.empty() && inner.size() <= 64 &&
                           inner.find_first_of(" \t\r\n\\/:\"'=,;<>|*?\x01") == std::string_view::npos &&
                           std::ranges::any_of(inner, [](char c) {
                             const auto u = static_cast<unsigned char>(c);
                             return u >= 0x80 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
                           });
    if (plausible) {
      uses.emplace_back(std::string(text.substr(at, close - at + 1)), at);
      // Both percent signs are used up here, so the search goes on behind the closing one.
      at = text.find('%', close + 1);
    } else {
      // The rejected closing sign may open the next name. In "100% of %Name%" the text " of "
      // between the first two signs fails, then the second sign is tried as an opener and gives
      // %Name%.
      at = close;
    }
  }
  return uses;
}

}  // namespace

std::string value_id(std::string_view section, std::string_view key) {
  // The line break keeps the two parts apart, so "ab" with "c" and "a" with "bc" get different
  // ids. Lowering the result makes lookups ignore ASCII letter case.
  return lower_ascii(std::string(section) + "\n" + std::string(key));
}

// Entry 0 stands for a key without a number; entry 3 looks up the key with "3" appended. The
// pointer leads into the values map and is valid only as long as that element is; a missing key
// gives nullptr.
const Located* DataIni::find(std::string_view section, std::string_view key, std::size_t entry) const {
  const auto it = values.find(value_id(nm(section), nm(key) + (entry ? std::to_string(entry) : "")));
  return it == values.end() ? nullptr : &it->second;
}

ConfigurationFiles list_configuration(const fs::path& dir, Findings& findings) {
  ConfigurationFiles files;
  files.dir = dir;
  std::vector<std::string> known;
  for (std::string_view n : names::kConfigFiles) known.push_back(nm(n));
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  // Directory order is unspecified. Sorting by name gives the findings the same order on each run.
  std::ranges::sort(entries, {}, [](const fs::directory_entry& e) { return e.path().filename().string(); });
  for (const fs::directory_entry& e : entries) {
    const std::string name = e.path().filename().string();
    if (e.is_directory(ec)) {
      findings.error(e.path().string(), 0, 0, "the configuration folder holds a folder; the installer reads a flat folder");
      continue;
    }
    const auto match = std::ranges::find_if(known, [&](const std::string& k) { return iequals_ascii(k, name); });
    if (match == known.end()) {
      std::optional<std::string> near = nearest(name, known);
      if (!near) {
        // When nearest has no suggestion, a known name with the same stem and another extension is
        // offered, which catches a picture saved in another format. A file with neither match is
        // passed over in silence.
        const auto same_stem = std::ranges::find_if(known, [&](const std::string& k) { return lower_ascii(stem(k)) == lower_ascii(stem(name)); });
        if (same_stem != known.end()) near = *same_stem;
      }
      if (near) {
        findings.warning(e.path().string(), 0, 0, "not read by the installer; did you mean " + *near +
                                                      "? (the name decides, not the format)");
      }
      continue;
    }
    // The known spelling serves as the key, so check_pictures finds a picture by its constant
    // whatever its letter case on disk. The stored path keeps the spelling on disk, which is
    // needed to open the file.
    const std::string& k = *match;
    if (k == nm(names::kDataIni)) files.data_ini = e.path();
    else if (k == nm(names::kGuiTextFile)) files.gui_text = e.path();
    else if (k == nm(names::kVariableFile)) files.variables = e.path();
    else if (k == nm(names::kVariableDataFile)) files.variable_data = e.path();
    else files.pictures[k] = e.path();
  }
  if (ec) findings.error(dir.string(), 0, 0, "cannot read the folder: " + ec.message());
  return files;
}

void check_gui_text(const TextFile& file, Findings& findings) {
  std::vector<std::string> known;
  for (std::string_view r : names::kGuiTextRecords) known.push_back(nm(r));
  // The wizard writes these texts itself after the records are applied.
  const std::string fixed[] = {nm("组件0"), nm("组件1"), nm("目录1"), nm("完成0")};
  for (const RecordSpan& r : record_names(file.text)) {
    const Position at = position_of(file.text, r.offset);
    // An unknown name close to a known one is taken for a misspelling and is an error; one that
    // resembles nothing only gets a warning.
    if (std::ranges::find(known, r.name) == known.end()) {
      if (auto near = nearest(r.name, known)) {
        findings.error(file.path, at.line, at.column, "unknown record " + r.name + "; did you mean " + *near + "?");
      } else {
        findings.warning(file.path, at.line, at.column, "record " + r.name + " is not read by the installer");
      }
    } else if (std::ranges::find(fixed, r.name) != std::end(fixed)) {
      findings.warning(file.path, at.line, at.column,
                       "the wizard always writes this text itself (with the product's name and version); the record has no effect");
    }
    // The end marker is looked for behind this record's \x01, so an earlier one cannot match. If
    // there is no \x01, mark is npos, the second find fails too and the record is reported as
    // having no end.
    const std::size_t mark = file.text.find('\x01', r.offset);
    if (!r.name.empty() && file.text.find(r.name + "end", mark) == std::string::npos) {
      findings.error(file.path, at.line, at.column, "record " + r.name + " has no end (" + r.name + "end)");
    }
  }
}

void check_pictures(const ConfigurationFiles& files, Findings& findings) {
  struct Box {
    std::string_view name;
    int width, height;  // at 96 DPI; 0: no box (stored only)
    std::string_view shown_on;
  };
  const Box boxes[] = {{names::kWelcomeImage, 164, 288, "the welcome and finished pages"},
                       {names::kHeaderImage, 134, 53, "the header of the inner pages"},
                       {names::kInstallingImage, 450, 158, "the installing page"},
                       {names::kLargeImage, 0, 0, ""}};
  for (const Box& box : boxes) {
    const auto it = files.pictures.find(nm(box.name));
    if (it == files.pictures.end()) {
      // Only these two pictures are missed when absent; the installing and large pictures may be
      // left out without a finding.
      if (box.name == names::kWelcomeImage || box.name == names::kHeaderImage) {
        findings.warning((files.dir / nm(box.name)).string(), 0, 0, "missing: no picture on " + std::string(box.shown_on));
      }
      continue;
    }
    const std::string path = it->second.string();
    auto bytes = read_file(path);
    if (!bytes) continue;
    const PictureInfo info = picture_info(*bytes);
    if (info.format == PictureFormat::unknown) {
      findings.error(path, 0, 0, "not a JPEG, PNG, BMP or GIF picture; the wizard cannot show it");
      continue;
    }
    // A box of 0 has no shape to compare, and a size that could not be read would lead to a
    // division by zero below.
    if (box.width == 0 || info.width <= 0 || info.height <= 0) continue;
    // The picture is stretched to its box: another shape comes out distorted.
    const double want = static_cast<double>(box.width) / box.height;
    const double got = static_cast<double>(info.width) / info.height;
    // Tests both directions, so too wide and too narrow are treated alike. The 164x288 box has a
    // ratio of 0.569: a 328x576 picture matches it exactly, while 200x288 gives 0.694, 1.22 times
    // as wide, and is reported.
    if (got / want > 1.1 || want / got > 1.1) {
      findings.warning(path, 0, 0, std::to_string(info.width) + "x" + std::to_string(info.height) +
                                       " is stretched to the " + std::to_string(box.width) + "x" + std::to_string(box.height) +
                                       " box of " + std::string(box.shown_on) + " and comes out distorted");
    }
  }
  if (const auto it = files.pictures.find(nm(names::kUninstallerIcon)); it != files.pictures.end()) {
    auto bytes = read_file(it->second.string());
    if (bytes && !is_icon_file(*bytes)) {
      findings.error(it->second.string(), 0, 0, "not an icon file (.ico); the uninstaller keeps the installer's icon");
    }
  }
}

void check_variables(const DataIni& data, const std::optional<TextFile>& gui_text,
                     const std::optional<TextFile>& variables, const ConfigurationFiles& files, Findings& findings) {
  std::vector<VariableDef> defs;
  if (variables) defs = variable_defs(*variables, &findings);
  std::set<std::string> records;
  // The record file is converted from GBK so that its names compare with the UTF-8 values of
  // variable.ini. Without the file the set stays empty, and each reference to a record is reported
  // as missing.
  if (files.variable_data) {
    if (auto bytes = read_file(files.variable_data->string())) {
      for (const RecordSpan& r : record_names(gbk_to_utf8(*bytes))) records.insert(r.name);
    }
  }
  // Has to be complete before the definitions are judged, because use decides between error and
  // warning. Only data.ini and the wizard texts count; a use inside variable.ini itself does not.
  // An empty path means there is no data.ini to scan.
  std::set<std::string> used;
  for (const TextFile* f : {data.file.path.empty() ? nullptr : &data.file, gui_text ? &*gui_text : nullptr}) {
    if (!f) continue;
    for (const auto& use : variable_uses(f->text)) used.insert(use.first);
  }
  std::vector<std::string> defined;
  for (const VariableDef& d : defs) {
    defined.push_back(d.name);
    if (d.value.starts_with(nm(names::kResourceReferencePrefix)) && !records.contains(d.value)) {
      // Only a variable that is used inserts nothing where text was meant to be.
      const std::string text = d.value + " names a record of " + nm(names::kVariableDataFile) + " that is not there";
      if (used.contains(d.name)) {
        findings.error(variables->path, d.value_line, d.value_column, text + ", so " + d.name + " becomes empty");
      } else {
        findings.warning(variables->path, d.value_line, d.value_column, text + " (" + d.name + " is not used)");
      }
    }
    // The install path is the one built-in variable that may carry a value without this warning.
    if (is_builtin(d.name) && !d.value.empty() && d.name != nm(names::kVarInstallPath)) {
      findings.warning(variables->path, d.value_line, d.value_column,
                       "the installer works out " + d.name + " itself on the target machine; this value is not used");
    }
  }
  std::vector<std::string> suggestions = defined;
  for (std::string_view b : names::kBuiltinVariables) suggestions.push_back(nm(b));
  for (std::string_view b : names::kLatePlaceholders) suggestions.push_back(nm(b));

  auto scan = [&](const TextFile& file) {
    for (const auto& [name, offset] : variable_uses(file.text)) {
      // Late placeholders need no section. A built-in variable does need one, so it passes here
      // only when variable.ini defines it and otherwise gets its own message below.
      if (is_late(name) || std::ranges::find(defined, name) != defined.end()) continue;
      const Position at = position_of(file.text, offset);
      if (is_builtin(name)) {
        findings.error(file.path, at.line, at.column,
                       name + " is not replaced: add the section [" + name + "] to " + nm(names::kVariableFile) +
                           " (its " + nm(names::kVariableValueKey) + " may stay empty; the installer fills it in)");
      } else {
        findings.error(file.path, at.line, at.column,
                       name + " is defined nowhere (no section [" + name + "] in " + nm(names::kVariableFile) + ")" +
                           did_you_mean(name, suggestions));
      }
    }
  };
  if (!data.file.path.empty()) scan(data.file);
  if (gui_text) scan(*gui_text);
}

void check_payload_references(const DataIni& data, const std::optional<TextFile>& variables,
                              const std::string& payload_dir, Findings& findings) {
  std::error_code ec;
  if (!fs::is_directory(payload_dir, ec)) {
    findings.error(payload_dir, 0, 0, "payload folder not found");
    return;
  }
  std::vector<std::string> payload;  // relative paths as written
  // Two forms of the same paths: this one answers whether a file exists, while payload keeps the
  // real spelling for the hints.
  std::set<std::string> lookup;      // lower case: Windows finds a file whatever its letter case
  for (fs::recursive_directory_iterator it(payload_dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    // generic_string writes forward slashes, the form payload_path gives a reference; otherwise
    // files in subfolders would not match on Windows.
    const std::string rel = fs::relative(it->path(), payload_dir, ec).generic_string();
    payload.push_back(rel);
    lookup.insert(lower_ascii(rel));
  }
  // The variables the value may hold, as far as they are known before the target machine.
  std::vector<std::pair<std::string, std::string>> known;
  if (variables) {
    // Only variables with a section are filled in. Those settled on the target machine or taken
    // from a record stay out of the list, so their percent signs remain in the value and the check
    // below leaves it alone.
    for (const VariableDef& d : variable_defs(*variables, nullptr)) {
      auto from_data = [&](std::string_view key) {
        const Located* v = data.find(names::kMainSection, key);
        return v ? v->value : std::string();
      };
      if (d.name == nm(names::kVarMainExe)) known.emplace_back(d.name, from_data(names::kMainProgram));
      else if (d.name == nm(names::kVarProductName)) known.emplace_back(d.name, from_data(names::kProductName));
      else if (d.name == nm(names::kVarVersion)) known.emplace_back(d.name, from_data(names::kProductVersion));
      else if (d.name == nm(names::kVarCompany)) known.emplace_back(d.name, from_data(names::kCompanyName));
      else if (!is_builtin(d.name) && !d.value.starts_with(nm(names::kResourceReferencePrefix))) known.emplace_back(d.name, d.value);
    }
  }
  auto check = [&](const Located& v, std::string what, bool command) {
    std::string value = v.value;
    for (const auto& [name, replacement] : known) value = replace_all(value, name, replacement);
    std::string target = command ? program_of(value) : value;
    // "bin\app.exe,0" becomes "bin\app.exe"; only the part from the last comma on is dropped.
    if (!command && target.find(',') != std::string::npos) target = target.substr(0, target.rfind(','));  // icon index
    // Skips what cannot be judged here: nothing left to look for, a variable still unresolved, or
    // a path outside the payload.
    if (target.empty() || target.find('%') != std::string::npos || is_absolute(target)) return;
    target = payload_path(target);
    if (lookup.contains(lower_ascii(target))) return;
    std::string hint;
    const std::string base = fs::path(target).filename().string();
    // A file of the same name in another folder is the better hint, so it is tried first: for
    // "app.exe" it suggests "bin/app.exe". Only without one is the whole path compared for similar
    // spelling.
    const auto same_name = std::ranges::find_if(payload, [&](const std::string& p) { return iequals_ascii(fs::path(p).filename().string(), base); });
    if (same_name != payload.end()) {
      hint = "; did you mean " + *same_name + "?";
    } else {
      hint = did_you_mean(target, payload);
    }
    findings.error(data.file.path, v.line, v.column, what + " \"" + target + "\" is not in the payload (" + payload_dir + ")" + hint);
  };

  for (const names::KeySpec& k : names::kDataIniKeys) {
    if (k.payload == names::PayloadRef::none) continue;
    const std::string what = nm(k.key);
    if (!k.numbered) {
      if (const Located* v = data.find(k.section, k.key)) check(*v, what, false);
      continue;
    }
    const Located* count = data.find(k.section, names::kCount);
    // Clamping comes before the cast, as a negative count would otherwise turn into a huge
    // unsigned number. A section without a count has no entries to check, and the upper limit
    // bounds the loop.
    const std::size_t n = count ? static_cast<std::size_t>(std::clamp(leading_int(count->value), 0, kMaxConfiguredEntries)) : 0;
    for (std::size_t i = 1; i <= n; ++i) {
      const Located* v = data.find(k.section, k.key, i);
      if (!v) continue;
      if (k.key == names::kShortcutTarget && v->value == nm(names::kUninstallerPlaceholder)) continue;
      if (k.payload == names::PayloadRef::command) {
        // An entry marked 真 runs a program from outside the payload, so its command is not looked
        // up. The mark is read from the same entry number as the command.
        const Located* external = data.find(k.section, names::kRunExternal, i);
        if (external && external->value == nm("真")) continue;
      }
      check(*v, what + std::to_string(i), k.payload == names::PayloadRef::command);
    }
  }
}

void check_install_password(const DataIni& data, const std::string& payload_password, Findings& findings) {
  const Located* digest = data.find(names::kMainSection, names::kInstallPassword);
  // Without a digest there is nothing to compare, so an unset or empty install password passes.
  if (!digest || digest->value.empty()) return;
  std::string gbk;
  if (!utf8_to_gbk(payload_password, gbk)) return;  // the build reports the password itself
  // The digest is taken over the GBK bytes, hence the conversion above: a password with Chinese
  // characters would give another digest in UTF-8. Upper and lower case digests are both accepted.
  if (!iequals_ascii(digest->value, md5_text(gbk))) {
    findings.error(data.file.path, digest->line, digest->column,
                   nm(names::kInstallPassword) + " is not the MD5 text of the payload password (--payload-password); "
                   "the installer could never open its payload");
  }
}

}  // namespace qvx::mksetup::check
