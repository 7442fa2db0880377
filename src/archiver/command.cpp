/*
 * Splits a command text into arguments and sorts them into the fields of a Command. Both public
 * functions go through split_raw(), which also notes whether an argument began as a switch;
 * split_arguments() drops that note, while parse_command() relies on it to tell switches from
 * names. The first argument must be the command letter, and the names after it take their meaning
 * from their order.
 */
#include "archiver/command.h"

#include <algorithm>

#include "archiver/source.h"

namespace qvx::arc {
namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Folds A to Z only; other letters must match exactly.
char16_t lower_ascii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool iequals(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

bool starts_with_i(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// What arrives is the argument without its quotes; whether it began as a switch is decided on
// the raw text, so a quoted "-name" is still a name.
struct Argument {
  std::u16string text;
  bool switch_form;
};

// For example -p"a b" gives the one argument -pa b in switch form. A lone "" gives an empty
// argument, and an unclosed quote runs to the end of the text.
std::vector<Argument> split_raw(std::u16string_view s) {
  std::vector<Argument> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    if (i == s.size()) break;
    Argument a{{}, s[i] == u'-'};
    bool quoted = false;
    for (; i < s.size() && (quoted || !is_blank(s[i])); ++i) {
      if (s[i] == u'"') quoted = !quoted;
      else a.text += s[i];
    }
    out.push_back(std::move(a));
  }
  return out;
}

// The value of -mmt: "", "=on" -> 0 (as the machine allows), "=off" -> 1, "N" or "=N" -> N
// (1 to 4). False when it is none of these.
bool parse_threads(std::u16string_view v, unsigned& out) {
  if (!v.empty() && v[0] == u'=') v.remove_prefix(1);
  if (v.empty() || iequals(v, u"on")) {
    out = 0;
    return true;
  }
  if (iequals(v, u"off")) {
    out = 1;
    return true;
  }
  // Two digits at most, so n cannot overflow: 16 is clamped to the maximum and 0 becomes 1, but
  // 100 is refused.
  if (v.size() > 2) return false;
  unsigned n = 0;
  for (char16_t c : v) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  out = std::clamp(n, 1u, kMaxDecodeThreads);
  return true;
}

}  // namespace

std::vector<std::u16string> split_arguments(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (auto& a : split_raw(text)) out.push_back(std::move(a.text));
  return out;
}

Code parse_command(std::u16string_view text, Command& out) {
  // Clears what an earlier call left; on failure out may be partly filled.
  out = Command{};
  auto args = split_raw(text);
  if (args.empty()) return Code::command_name;
  if (iequals(args[0].text, u"x")) out.flat = false;
  else if (iequals(args[0].text, u"e")) out.flat = true;
  else return Code::command_name;
  bool have_archive = false, have_output = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::u16string& a = args[i].text;
    if (args[i].switch_form) {
      // A bare -p sets an empty password, which differs from having none. When the switch is
      // repeated, the last one counts.
      if (starts_with_i(a, u"-p")) out.password = a.substr(2);
      else if (starts_with_i(a, u"-x!")) out.excludes.push_back(a.substr(3));
      else if (starts_with_i(a, u"-mmt")) {
        if (!parse_threads(std::u16string_view(a).substr(4), out.threads)) return Code::command_name;
      }
      else if (starts_with_i(a, u"-o")) {
        out.output_dir = a.substr(2);
        // Set even for a bare -o, so a later name ending in a separator becomes an include.
        have_output = true;
      } else if (!(iequals(a, u"-y") || iequals(a, u"-hide") || iequals(a, u"-r") || iequals(a, u"-r-") ||
                   iequals(a, u"-aoa")))
        return Code::command_name;
      continue;
    }
    // Skips a quoted empty argument, which also keeps a.back() below valid.
    if (a.empty()) continue;
    if (!have_archive) {
      out.archive = a;
      have_archive = true;
    } else if (!have_output && (a.back() == u'\\' || a.back() == u'/')) {
      out.output_dir = a;
      have_output = true;
    } else {
      out.includes.push_back(a);
    }
  }
  return have_archive ? Code::ok : Code::command_name;
}

}  // namespace qvx::arc
