// The small readers of configuration texts: GBK splitting and searching, leading integers,
// registry paths, shortcut options and hotkeys, the folder-path walk, the variable
// substitution and the install folder put into a registry file. Any bytes: no fault, and
//  - split and split_chars join back to the text (less one trailing separator), never cutting a
//    double-byte character;
//  - leading_int reads what a plain decimal reading gives, wrapped to 32 bits;
//  - a registry path splits into a key and a value name that join back to the full value path;
//  - a hotkey is 0 or a known key with modifier flags;
//  - the folder walk creates only folders along the path, each one level deeper;
//  - a registry file with the placeholder put in for itself comes back unchanged, and a UTF-16
//    one whatever is put in.
//
// Input: options byte, then two texts, a third text, and the rest (texts of the substitution).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/directory_path.h"
#include "core/registry_file.h"
#include "core/registry_path.h"
#include "core/shortcut_rules.h"
#include "core/variable_substitution.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

Text join(const std::vector<Text>& pieces, std::string_view sep) {
  Text out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(pieces[i]);
  }
  return out;
}

// Which offsets of a text start a character: made once per text, since a check per piece over a
// fresh list made the target quadratic in the number of separators.
std::vector<bool> char_starts(std::string_view s) {
  std::vector<bool> starts(s.size() + 1, false);
  for (std::size_t c : gbk_char_starts(s)) starts[c] = true;
  return starts;
}

void splits(std::string_view s, std::string_view sep) {
  const Text joined = join(split(s, sep), sep);
  FUZZ_CHECK(joined == s || joined + Text(sep) == s);

  const char c = sep.empty() ? '\\' : sep[0];
  const std::vector<Text> pieces = split_chars(s, c);
  const Text rejoined = join(pieces, std::string_view(&c, 1));
  FUZZ_CHECK(rejoined == s || rejoined + c == s);
  // Each separator split at starts a character of its own.
  const std::vector<bool> starts = char_starts(s);
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < pieces.size() || (i + 1 == pieces.size() && rejoined != s); ++i) {
    at += pieces[i].size();
    FUZZ_CHECK(s[at] == c && starts[at]);
    ++at;
  }

  const std::size_t r = rfind_char(s, c);
  if (r != std::string_view::npos) FUZZ_CHECK(s[r] == c && starts[r]);
  FUZZ_CHECK(ends_with_char(s, c) == (!s.empty() && r == s.size() - 1));
}

void integer(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + static_cast<unsigned>(s[i] - '0');
  const std::uint32_t low = static_cast<std::uint32_t>(negative ? 0 - v : v);
  FUZZ_CHECK(leading_int(s) == static_cast<std::int32_t>(low));
}

void registry(std::string_view path, std::string_view name) {
  const RegistryTarget t = split_registry_path(path, name);
  const Text full = full_value_path(path, name);
  FUZZ_CHECK(t.root_index == -1 || (t.root_index >= 1 && t.root_index <= 5 &&
                                    path.starts_with(kRegistryRootNames[t.root_index - 1])));
  FUZZ_CHECK(rfind_char(t.value_name, '\\') == Text::npos);
  FUZZ_CHECK((t.key.empty() && t.value_name == full) || t.key + "\\" + t.value_name == full);
}

void shortcuts(std::string_view choice, std::string_view hotkey) {
  (void)shortcut_options(choice, {1, 1, 1});
  const std::uint16_t k = parse_hotkey(hotkey);
  if (k == 0) return;
  const unsigned key = k & 0xFF, modifiers = k >> 8;
  FUZZ_CHECK(modifiers <= 15);
  FUZZ_CHECK((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 0x70 && key <= 0x87));
}

void folders(std::string_view path, std::uint8_t answers) {
  Text previous;
  unsigned step = 0;
  const std::vector<bool> starts = char_starts(path);
  auto exists = [&](const Text&) { return (answers >> (step++ % 8) & 1) != 0; };
  auto create = [&](const Text& dir) {
    FUZZ_CHECK(dir.size() > previous.size() && path.substr(0, dir.size()) == dir);
    FUZZ_CHECK(dir.size() == path.size() || (path[dir.size()] == '\\' && starts[dir.size()]));
    previous = dir;
    return (answers & 0x80) == 0 || step < 4;
  };
  (void)create_directory_path(path, exists, create);
}

void registry_file(std::string_view file, std::string_view value) {
  constexpr std::string_view kPlaceholder = "%InstallPath%";
  const Bytes put_in = substitute_in_registry_file(file, kPlaceholder, value);
  FUZZ_CHECK(substitute_in_registry_file(file, kPlaceholder, kPlaceholder) == file);
  if (file.starts_with("\xFF\xFE")) FUZZ_CHECK(put_in == file);
}

void substitution(const std::vector<std::string_view>& t) {
  SubstitutedFiles files;
  for (std::size_t i = 0; i < files.size(); ++i) files[i] = Text(t[i]);
  std::vector<Variable> variables;
  // Each variable may multiply the files' size by its value's length over its name's; a few
  // variables with short values keep the result small whatever the bytes.
  for (std::size_t i = 4; i + 1 < t.size() - 1 && variables.size() < 3; i += 2) {
    if (t[i].size() < 2 || t[i + 1].size() > 16) continue;
    variables.push_back({Text(t[i]), Text(t[i + 1])});
  }
  substitute_variables(files, variables, t.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t options = fuzz::take_byte(data, size);
  const auto t = fuzz::split_input(data, size, 16);
  splits(t[0], t[1]);
  integer(t[0]);
  registry(t[0], t[1]);
  shortcuts(t[0], t[1]);
  folders(t[0], options);
  (void)normalise_path(t[2]);
  registry_file(t[2], t[1]);
  substitution(std::vector<std::string_view>(t.begin() + 2, t.end()));
  return 0;
}
