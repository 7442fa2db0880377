// data.ini as the installer reads it: the sections and keys of the key table, the form of each
// value, the numbered entries against their counts. The other files are checked in
// check_files.cpp.
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "check_files.h"
#include "check_support.h"
#include "core/config_limits.h"
#include "core/config_names.h"
#include "core/md5_text.h"
#include "core/text.h"
#include "output_files.h"
#include "utf8.h"

namespace qvx::mksetup {
namespace {

namespace fs = std::filesystem;
namespace names = config_names;
using namespace check;

// Lists each section of the key table once, in table order. The readme section is added
// separately, so that its header counts as known too.
std::vector<std::string> known_sections() {
  std::vector<std::string> out;
  for (const names::KeySpec& k : names::kDataIniKeys) {
    if (std::ranges::find(out, nm(k.section)) == out.end()) out.push_back(nm(k.section));
  }
  out.push_back(nm(names::kReadmeSection));
  return out;
}

bool same_name(std::string_view a, std::string_view b) { return iequals_ascii(a, b); }

// The entry number behind a numbered key's name: decimal digits without a leading zero (the
// installer asks for "参数文件名1", never "参数文件名01"). 0 when there is none; numbers past
// the cap stay past it.
std::size_t entry_number(std::string_view digits) {
  // The length is tested before any arithmetic: nine digits fit a 32-bit size_t, and longer
  // numbers become SIZE_MAX instead of wrapping round. "12" gives 12, "01" gives 0 and
  // "1234567890" gives SIZE_MAX.
  if (digits.empty() || digits.front() == '0' || digits.size() > 9) return digits.size() > 9 ? SIZE_MAX : 0;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Upper-case digits fail here on purpose of the caller: value_form() tells an upper-case digest
// from a text that is no digest at all.
bool is_hex_lower(std::string_view s) {
  return s.size() == 32 && std::ranges::all_of(s, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Checks data.ini in one pass and fills out_ with the values the installer would read. run()
// follows the sections, key_line() matches a key to the table and records it, value_form() judges
// its value, and check_counts() compares the numbered entries with the counts at the end. The
// object keeps references, so the file, findings and output must outlive it. It serves one run:
// first_line_ is not cleared, and a second run would take the keys for repeats.
class DataIniCheck {
 public:
  DataIniCheck(const TextFile& file, Findings& findings, DataIni& out) : file_(file), findings_(findings), out_(out) {}

  void run() {
    std::vector<RecordSpan> records;
    // Positions further down are computed in the masked text but reported for the file, so masking
    // has to leave lines and columns where they were.
    const std::string masked = without_records(file_.text, records);
    for (const RecordSpan& r : records) {
      if (r.name != nm(names::kReadmeRecord)) {
        const Position p = position_of(file_.text, r.offset);
        warn(p.line, p.column, "keyed record \"" + r.name + "\" is not read by the installer (only " +
                                   nm(names::kReadmeRecord) + " is)");
      }
    }
    const std::vector<std::string> sections = known_sections();
    const std::vector<IniLine> lines = ini_lines(masked);
    std::string section;      // the current section as written
    bool section_known = false;
    bool section_read = false;  // the first section of its name: the installer reads only that one
    std::map<std::string, std::size_t> seen_sections;
    for (const IniLine& l : lines) {
      if (l.text.empty()) continue;
      const Position name_at = position_of(masked, l.name_offset);
      if (l.is_section) {
        section = std::string(l.name);
        const auto canonical = std::ranges::find_if(sections, [&](const std::string& s) { return same_name(s, section); });
        section_known = canonical != sections.end();
        // From here on the table's spelling is used, because key_line() compares section names
        // exactly.
        if (section_known) section = *canonical;
        const std::string key = value_id(section, "");
        // emplace() does not replace an existing element, so a repeated section fails here and the
        // map keeps the line of the first one for the message.
        section_read = seen_sections.emplace(key, l.number).second;
        if (!section_read) {
          warn(name_at.line, name_at.column, "section [" + section + "] appears again (first at line " +
                                                  std::to_string(seen_sections[key]) +
                                                  "); the installer reads only the first, so these keys are ignored");
        } else if (!section_known) {
          // A name close to a known one is an error, since its keys would be lost to a slip of
          // spelling. A name close to none is merely a warning.
          const auto suggestion = nearest(section, sections);
          if (suggestion) {
            error(name_at.line, name_at.column, "unknown section [" + section + "]; did you mean [" + *suggestion + "]?");
          } else {
            warn(name_at.line, name_at.column, "section [" + section + "] is not read by the installer");
          }
        }
        continue;
      }
      if (!l.value) {
        // Comment lines, starting with ; or #, pass without a finding.
        if (l.text.front() != ';' && l.text.front() != '#') {
          warn(name_at.line, name_at.column, "this line is neither [section] nor key=value; the installer ignores it");
        }
        continue;
      }
      if (section.empty()) {
        error(name_at.line, name_at.column, "key " + std::string(l.name) + " stands before any section and is never read");
        continue;
      }
      // The header has already been reported, so its keys add no findings of their own and do not
      // reach out_.
      if (!section_known || !section_read) continue;
      key_line(section, l, name_at, position_of(masked, l.value_offset));
    }
    // This has to wait for the last line, because a count may stand before or after its entries.
    check_counts();
  }

 private:
  void error(std::size_t line, std::size_t column, std::string text) {
    findings_.error(file_.path, line, column, std::move(text));
  }
  void warn(std::size_t line, std::size_t column, std::string text) {
    findings_.warning(file_.path, line, column, std::move(text));
  }

  // Finds the table row for a key and gathers the section's possible names on the way, for a
  // suggestion if no row fits. A key is recorded only once it is known, first of its kind and
  // within the entry limit.
  void key_line(const std::string& section, const IniLine& l, Position name_at, Position value_at) {
    const std::string key(l.name);
    const std::string value(*l.value);
    std::vector<std::string> candidates;
    const names::KeySpec* spec = nullptr;
    std::size_t entry = 0;
    for (const names::KeySpec& k : names::kDataIniKeys) {
      if (nm(k.section) != section) continue;
      const std::string base = nm(k.key);
      if (!k.numbered) {
        candidates.push_back(base);
        if (same_name(key, base)) spec = &k;
        continue;
      }
      // Numbered keys are suggested with a 1, a form that can be typed as it stands.
      candidates.push_back(base + "1");
      if (key.size() > base.size() && same_name(std::string_view(key).substr(0, base.size()), base) &&
          all_digits(std::string_view(key).substr(base.size()))) {
        const std::size_t n = entry_number(std::string_view(key).substr(base.size()));
        // An entry number of 0 leaves spec unset, so a key ending in 01 goes on to the unknown-key
        // error below.
        if (n != 0) {
          spec = &k;
          entry = n;
        }
      }
    }
    if (!spec) {
      // A misspelt numbered key keeps its number: compare the name without it.
      std::string bare = key;
      std::string digits;
      while (!bare.empty() && bare.back() >= '0' && bare.back() <= '9') {
        digits.insert(digits.begin(), bare.back());
        bare.pop_back();
      }
      std::string hint = did_you_mean(key, candidates);
      if (hint.empty() && !digits.empty()) {
        std::vector<std::string> bases;
        for (const std::string& c : candidates) {
          if (c.back() == '1') bases.push_back(c.substr(0, c.size() - 1));
        }
        // The suggestion carries the number over: a misspelt name ending in 12 is offered the
        // right name with 12. A number such as 01, which counts as 0, becomes 1.
        if (auto n = nearest(bare, bases)) hint = "; did you mean " + *n + std::to_string(std::max<std::size_t>(1, entry_number(digits))) + "?";
        // The name itself is right, so the digits are what failed, as in 01.
        if (hint.empty() && std::ranges::find(bases, bare) != bases.end()) {
          hint = "; entries are numbered 1, 2, 3... without leading zeros";
        }
      }
      error(name_at.line, name_at.column, "unknown key " + key + " in [" + section + "]" + hint);
      return;
    }
    // Built from the table's spelling and the parsed number, so keys that differ from it in ASCII
    // case still share one id.
    const std::string id = value_id(section, nm(spec->key) + (spec->numbered ? std::to_string(entry) : ""));
    if (const auto [it, fresh] = first_line_.emplace(id, l.number); !fresh) {
      warn(name_at.line, name_at.column, key + " is set again (first at line " + std::to_string(it->second) +
                                             "); the installer reads the first");
      // Returning before the value is stored keeps the first value in out_, as the installer would
      // read it.
      return;
    }
    if (entry > static_cast<std::size_t>(kMaxConfiguredEntries)) {
      error(name_at.line, name_at.column, "entry " + (entry == SIZE_MAX ? std::string("number") : std::to_string(entry)) +
                                              " is past the most entries a section may have (" +
                                              std::to_string(kMaxConfiguredEntries) + ")");
      // The entry stays out of entries_, so check_counts() does not report it a second time.
      return;
    }
    // Stored before its form is checked, so a value in out_ may be malformed and later users have
    // to test it themselves.
    out_.values[id] = Located{value, value_at.line, value_at.column};
    if (spec->key == names::kCount) count_at_[section] = name_at;
    // An entry usually has several keys. emplace() keeps the position of the first, which later
    // messages about the entry point to.
    if (spec->numbered) entries_[section].emplace(entry, name_at);
    value_form(*spec, key, value, value_at);
  }

  void value_form(const names::KeySpec& spec, const std::string& key, const std::string& value, Position at) {
    // A percent sign may mark a variable whose content is not known here, so such values are not
    // judged, and neither are empty ones.
    if (value.empty() || value.find('%') != std::string::npos) return;
    const std::string yes = nm("真"), no = nm("假");
    auto bad = [&](const std::string& why) { error(at.line, at.column, key + "=" + value + ": " + why); };
    switch (spec.form) {
      case names::ValueForm::text:
        break;
      case names::ValueForm::flag:
        if (value != yes && value != no) bad("a flag is " + yes + " or " + no + " (the installer takes only " + yes + " as true)");
        break;
      case names::ValueForm::number:
        if (!all_digits(value)) {
          bad("must be a whole number");
        } else if (spec.key == names::kMakeUninstaller && value != "0" && value != "1") {
          // The length test must come first: std::stoul throws on a number too large for it, while
          // nine digits fit an unsigned long even at 32 bits.
          bad("must be 1 (write the uninstaller) or 0");
        } else if (spec.key == names::kCount && (value.size() > 9 || std::stoul(value) > static_cast<unsigned long>(kMaxConfiguredEntries))) {
          bad("more entries than a section may have (" + std::to_string(kMaxConfiguredEntries) + ")");
        }
        break;
      case names::ValueForm::flag_list: {
        // Tested before splitting, since a value with plain commas would come out as one piece and
        // get a misleading message.
        if (value.find(',') != std::string::npos) {
          bad("separate the entries with the full-width comma " + nm(names::kCheckSeparator) + ", not \",\"");
          break;
        }
        std::size_t count = 0;
        for (const Text& piece : split(value, nm(names::kCheckSeparator))) {
          ++count;
          if (!piece.empty() && piece != yes && piece != no) {
            bad("each entry is " + yes + " or " + no);
            // Leaves the method, so one bad piece gives one finding and the number of pieces is
            // not judged as well.
            return;
          }
        }
        if (count > 3) bad("there are three base components; entries past the third are ignored");
        break;
      }
      case names::ValueForm::install_mode:
        if (value != nm("正常安装") && value != nm("直接安装") && value != nm("后台安装")) {
          bad("the install mode is " + nm("正常安装") + ", " + nm("直接安装") + " or " + nm("后台安装"));
        }
        break;
      case names::ValueForm::digest:
        if (is_hex_lower(value)) break;
        // The cast matters: std::isxdigit is undefined for a negative char, which the bytes of
        // non-ASCII text can be.
        if (value.size() == 32 && std::ranges::all_of(value, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
          bad("write the MD5 text in lower case; the installer compares it with a lower-case text, so this never matches");
        } else {
          bad("must be the MD5 text of the password (32 hexadecimal digits), not the password itself");
        }
        break;
      case names::ValueForm::size:
        findings_.warning(file_.path, at.line, at.column,
                          key + " is written by mksetup (--volume-size); the value given here is replaced");
        break;
    }
  }

  // Entries 1 to the count must be there, and nothing past it.
  void check_counts() {
    for (std::string_view section_gbk : names::kCountedSections) {
      const std::string section = nm(section_gbk);
      const auto count = out_.values.find(value_id(section, nm(names::kCount)));
      // operator[] creates an empty map for a section without entries, so the reference is valid
      // in that case too.
      const auto& entries = entries_[section];
      if (count == out_.values.end()) {
        if (!entries.empty()) {
          // The map is ordered by number, so this is the lowest entry, not necessarily the first
          // in the file.
          const Position at = entries.begin()->second;
          error(at.line, at.column, "[" + section + "] has entries but no " + nm(names::kCount) +
                                        "; the installer reads none of them");
        }
        continue;
      }
      // Such a count was either reported by value_form() or holds a variable, and there is no
      // number to compare with.
      if (!all_digits(count->second.value) && !count->second.value.empty()) continue;
      // An empty count is taken as 0, which puts all entries of the section past it. std::stoul
      // would throw on the empty text.
      const std::size_t n = count->second.value.empty() || count->second.value.size() > 9 ? 0 : std::stoul(count->second.value);
      if (n > static_cast<std::size_t>(kMaxConfiguredEntries)) continue;
      for (const auto& [entry, at] : entries) {
        if (entry > n) {
          error(at.line, at.column, "entry " + std::to_string(entry) + " is past the count (" + nm(names::kCount) + "=" +
                                        std::to_string(n) + "); the installer never reads it");
        }
      }
      // Missing entries, as ranges.
      for (std::size_t i = 1; i <= n;) {
        if (entries.contains(i)) {
          ++i;
          continue;
        }
        // Neighbouring gaps become one message. With a count of 5 and entries 1 and 4 present, the
        // findings are "entries 2 to 3" and "entry 5".
        std::size_t last = i;
        while (last + 1 <= n && !entries.contains(last + 1)) ++last;
        // The absent entries have no position of their own, so the message points to the count
        // key, whose position key_line() stored together with its value.
        error(count_at_[section].line, count_at_[section].column,
              nm(names::kCount) + "=" + std::to_string(n) + " but " +
                  (last == i ? "entry " + std::to_string(i) + " has" : "entries " + std::to_string(i) + " to " + std::to_string(last) + " have") +
                  " no keys");
        i = last + 1;
      }
      for (std::size_t i = 1; i <= n; ++i) {
        if (entries.contains(i)) missing_essentials(section, i, entries.at(i));
      }
    }
  }

  // An entry whose target is missing does nothing at the target machine.
  void missing_essentials(const std::string& section, std::size_t i, Position at) {
    // Tests that the key was recorded, not that it has content: a key with an empty value counts
    // as there.
    auto has = [&](std::string_view key) { return out_.values.contains(value_id(section, nm(key) + std::to_string(i))); };
    if (section == nm(names::kShortcutSection)) {
      for (std::string_view key : {names::kShortcutName, names::kShortcutTarget, names::kShortcutLocation}) {
        if (!has(key)) warn(at.line, at.column, "shortcut " + std::to_string(i) + " has no " + nm(key) + std::to_string(i) + "; no shortcut is made");
      }
    } else if (!has(names::kRunFile)) {
      warn(at.line, at.column, "entry " + std::to_string(i) + " has no " + nm(names::kRunFile) + std::to_string(i) +
                                   "; an empty command opens the install folder");
    }
  }

  const TextFile& file_;
  Findings& findings_;
  DataIni& out_;
  // Value id to the line where the key was first set; this is what detects repeats.
  std::map<std::string, std::size_t> first_line_;
  // Section to entry number to the position of that entry's first key, in ascending order of
  // number.
  std::map<std::string, std::map<std::size_t, Position>> entries_;
  std::map<std::string, Position> count_at_;
};

// The code point of one UTF-8 character.
unsigned code_point(std::string_view ch) {
  const auto lead = static_cast<unsigned char>(ch[0]);
  // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. E4 B8 AD gives 4, then 0x138, then 0x4E2D. The character must not be empty.
  unsigned cp = ch.size() == 1 ? lead : lead & (0xFF >> (ch.size() + 1));
  for (std::size_t i = 1; i < ch.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
  return cp;
}

// The text files in UTF-8, with every character that has no GBK form reported.
std::optional<TextFile> read_text(const fs::path& path, Encoding encoding, bool converted, Findings& findings) {
  auto content = read_file(path.string());
  if (!content) {
    findings.error(path.string(), 0, 0, content.error().message);
    return std::nullopt;
  }
  TextFile f{path.string(), {}};
  // Text already in GBK is converted without the per-character check, which looks for characters
  // that GBK lacks.
  if (!converted || encoding == Encoding::gbk) {
    f.text = gbk_to_utf8(*content);
    return f;
  }
  // Dropped before positions are counted, so that columns on the first line start at the first
  // real character.
  f.text = std::string(without_bom(*content));
  std::size_t line_start = 0;
  // Runs one step past the end so that a last line without a newline is checked as well.
  for (std::size_t i = 0; i <= f.text.size(); ++i) {
    if (i < f.text.size() && f.text[i] != '\n') continue;
    const std::string_view line = std::string_view(f.text).substr(line_start, i - line_start);
    std::string gbk;
    std::size_t bad = 0;
    // A line yields at most one finding, for the position that the conversion hands back.
    if (!utf8_to_gbk(line, gbk, &bad)) {
      const Position p = position_of(f.text, line_start + bad);
      std::size_t n = 1;
      while (line_start + bad + n < f.text.size() && (static_cast<unsigned char>(f.text[line_start + bad + n]) & 0xC0) == 0x80) ++n;
      const std::string ch = f.text.substr(line_start + bad, n);
      // A lone byte of 0x80 or above is not a whole UTF-8 character, which is typical of a GBK
      // file read as UTF-8.
      if (n == 1 && static_cast<unsigned char>(ch[0]) >= 0x80) {
        findings.error(f.path, p.line, p.column, "byte is not UTF-8 (use --encoding gbk for files already in GBK)");
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", code_point(ch));
        findings.error(f.path, p.line, p.column, "character " + std::string(code) + " '" + ch +
                                                    "' has no GBK form; the installer shows GBK text only");
      }
    }
    line_start = i + 1;
  }
  // The text is returned even when characters were reported, so the other checks still run on it.
  return f;
}

}  // namespace

std::vector<Diagnostic> check_configuration(const CheckOptions& o) {
  Findings findings;
  std::error_code ec;
  // With an error code the test does not throw, and an unreadable path is reported like an absent
  // folder.
  if (!fs::is_directory(o.config_dir, ec)) {
    findings.error(o.config_dir, 0, 0, "configuration folder not found");
    return findings.take();
  }
  const fs::path dir(o.config_dir);
  ConfigurationFiles files = list_configuration(dir, findings);
  DataIni data;
  if (!files.data_ini) {
    findings.error((dir / "data.ini").string(), 0, 0, "the configuration folder has no data.ini, which every package needs");
  } else if (auto text = read_text(*files.data_ini, o.encoding, true, findings)) {
    DataIniCheck(*text, findings, data).run();
    // Moved only now because DataIniCheck reads the text through a reference. If data.ini is
    // absent or unreadable, data stays empty and the remaining checks still run.
    data.file = std::move(*text);
  }
  std::optional<TextFile> gui_text, variables;
  if (files.gui_text) gui_text = read_text(*files.gui_text, o.encoding, true, findings);
  if (files.variables) variables = read_text(*files.variables, o.encoding, true, findings);
  if (gui_text) check_gui_text(*gui_text, findings);
  check_pictures(files, findings);
  check_variables(data, gui_text, variables, files, findings);
  if (o.payload_dir) check_payload_references(data, variables, *o.payload_dir, findings);
  if (o.payload_password) check_install_password(data, *o.payload_password, findings);
  auto list = findings.take();
  std::ranges::stable_sort(list, [](const Diagnostic& a, const Diagnostic& b) {
    return a.file != b.file ? a.file < b.file : a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return list;
}

std::string format_diagnostic(const Diagnostic& d) {
  std::string where = d.file;
  if (d.line) where += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
  return where + (d.error ? ": error: " : ": warning: ") + d.text;
}

bool report_diagnostics(const std::vector<Diagnostic>& diagnostics) {
  std::size_t errors = 0;
  for (const Diagnostic& d : diagnostics) {
    std::fprintf(stderr, "%s\n", format_diagnostic(d).c_str());
    errors += d.error;
  }
  const std::size_t warnings = diagnostics.size() - errors;
  if (!diagnostics.empty()) {
    std::fprintf(stderr, "mksetup: %zu error%s, %zu warning%s\n", errors, errors == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s");
  }
  // Warnings alone still count as success.
  return errors == 0;
}

}  // namespace qvx::mksetup
