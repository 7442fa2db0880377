/*
 * Turns a hand-written list into one buffer of keyed records. registry_records converts the whole
 * list to GBK first, so that parse_entry and its helpers work on GBK bytes, and the first bad line
 * ends the run with a message naming that line. Only when all lines are parsed are the records
 * appended, because the entry count comes first in the buffer. Each record's value is also
 * remembered, and a last pass looks them all up in the finished buffer before it is returned.
 */
#include "registry_entries.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "core/keyed_records.h"
#include "output_files.h"
#include "utf8.h"

namespace qvx::mksetup {
namespace {

struct Root {
  std::string_view full;
  std::string_view short_name;
};
constexpr std::array<Root, 5> kRoots{{{"HKEY_CLASSES_ROOT", "HKCR"},
                                      {"HKEY_CURRENT_CONFIG", "HKCC"},
                                      {"HKEY_CURRENT_USER", "HKCU"},
                                      {"HKEY_LOCAL_MACHINE", "HKLM"},
                                      {"HKEY_USERS", "HKU"}}};

// Literals here are GBK like the converted list, so these two can be compared with a field
// directly and written out as record values.
constexpr std::string_view kRemove = "真";
constexpr std::string_view kKeep = "假";

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Entry {
  Text path, name, type, data, remove;
};

// The full root name for the path's first part, with the rest of the path unchanged.
Result<Text> full_root(std::string_view path) {
  // "hklm\Software" has the first part "hklm" and becomes "HKEY_LOCAL_MACHINE\Software"; the tail
  // keeps its backslash and its case.
  const std::size_t slash = path.find('\\');
  const std::string_view first = path.substr(0, slash);
  for (const Root& r : kRoots) {
    if (iequals_ascii(first, r.full) || iequals_ascii(first, r.short_name)) {
      // A root alone, as "HKLM" or "HKLM\", names no key below it and gets the same error as an
      // unknown root.
      if (slash == std::string_view::npos || slash + 1 == path.size()) break;
      return Text(r.full) + Text(path.substr(slash));
    }
  }
  return fail("the path must be a root key (HKEY_CURRENT_USER, HKLM, ...), a backslash and a key");
}

// Parsing into 64 bits leaves room for both the signed and the unsigned 32-bit range: -1 and
// 4294967295 both pass, and "0x10" comes out as "16".
Result<Text> dword_text(std::string_view s) {
  std::int64_t v = 0;
  const char* end = s.data() + s.size();
  std::from_chars_result r;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    r = std::from_chars(s.data() + 2, end, v, 16);
    if (s.size() == 2) r.ec = std::errc::invalid_argument;
  } else {
    r = std::from_chars(s.data(), end, v, 10);
  }
  // The end pointer test refuses trailing characters, as in "12ab", where from_chars itself
  // succeeds after "12".
  if (r.ec != std::errc() || r.ptr != end || v < INT32_MIN || v > UINT32_MAX) {
    return fail("REG_DWORD data must be a 32-bit number, decimal or 0x hexadecimal");
  }
  // The installer reads decimal text and keeps the low 32 bits.
  return dec(v);
}

// high holds the first digit of a pair, or -1 between pairs. "0A,ff" gives the two bytes 0A and
// FF, while "0 A" fails because the blank splits a pair. Empty text gives no bytes and is
// accepted.
Result<Bytes> binary_bytes(std::string_view s) {
  Bytes out;
  int high = -1;
  for (char c : s) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (high >= 0) return fail("REG_BINARY data must be pairs of hexadecimal digits");
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      // Setting bit 0x20 turns capitals into small letters, so 'F' and 'f' both give 5 + 10 = 15.
      v = (c | 0x20) - 'a' + 10;
    } else {
      return fail("REG_BINARY data must be pairs of hexadecimal digits");
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) return fail("REG_BINARY data must be pairs of hexadecimal digits");
  return out;
}

// One line of the list, already in GBK.
Result<Entry> parse_entry(std::string_view line, const std::string& base_dir, const std::string& where) {
  // Empty fields are kept, so two tabs in a row still count as a field between them. That is how
  // an entry states an empty value name.
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  if (fields.size() != 5) {
    return fail(where + "expected 5 fields separated by tabs (path, name, type, data, remove), found " +
                std::to_string(fields.size()));
  }
  Entry e;
  const std::string_view type = trim_blanks(fields[2]);
  // Left untrimmed because blanks at either end belong to a REG_SZ text; the number and file
  // branches trim it themselves.
  const std::string_view data = fields[3];
  const std::string_view path = trim_blanks(fields[0]);
  const bool is_file = iequals_ascii(type, "file");

  e.name = trim_blanks(fields[1]);
  // Only a file entry may go without a path. One that does give a path has it checked and expanded
  // like any other.
  if (!(is_file && path.empty())) {
    auto full = full_root(path);
    if (!full) return fail(where + full.error().message);
    e.path = *full;
  }

  if (iequals_ascii(type, "REG_SZ")) {
    e.type = "REG_SZ";
    e.data = data;
  } else if (iequals_ascii(type, "REG_DWORD")) {
    e.type = "REG_DWORD";
    auto d = dword_text(trim_blanks(data));
    if (!d) return fail(where + d.error().message);
    e.data = *d;
  } else if (iequals_ascii(type, "REG_BINARY")) {
    e.type = "REG_BINARY";
    auto b = binary_bytes(data);
    if (!b) return fail(where + b.error().message);
    e.data = *b;
  } else if (is_file) {
    e.type = "file";
    // The line is GBK but the path is opened as UTF-8, so it is converted back. The file's content
    // is not converted at all.
    const std::filesystem::path reg(gbk_to_utf8(trim_blanks(data)));
    const std::string file = reg.is_absolute() ? reg.string() : (std::filesystem::path(base_dir) / reg).string();
    auto content = read_file(file);
    if (!content) return fail(where + content.error().message);
    // An empty value would make append_record leave the data record out, so the entry would carry
    // nothing to import.
    if (content->empty()) return fail(where + "the registry file " + file + " is empty");
    e.data = *content;
  } else {
    return fail(where + "type must be REG_SZ, REG_DWORD, REG_BINARY or file, not \"" + shown(type) + "\"");
  }

  const std::string_view remove = trim_blanks(fields[4]);
  if (iequals_ascii(remove, "yes") || remove == kRemove) {
    e.remove = Text(kRemove);
  } else if (iequals_ascii(remove, "no") || remove == kKeep) {
    e.remove = Text(kKeep);
  } else {
    return fail(where + "remove must be yes or no, not \"" + shown(remove) + "\"");
  }
  return e;
}

// The layout is name, byte 01, value, name, "end": the name num with the value 3 becomes "num",
// 01, "3numend".
void append_record(Bytes& buf, std::string_view name, std::string_view value) {
  if (value.empty()) return;  // a missing record reads as the empty value
  buf.append(name);
  buf.push_back('\x01');
  buf.append(value);
  buf.append(name);
  buf.append("end");
}

}  // namespace

Result<Bytes> registry_records(std::string_view list, std::string_view label, const std::string& base_dir) {
  auto gbk = utf8_to_gbk_checked(without_bom(list), label);
  if (!gbk) return std::unexpected(gbk.error());
  std::vector<Entry> entries;
  const auto lines = text_lines(*gbk);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (trim_blanks(line).empty() || trim_blanks(line).starts_with('#')) continue;
    // Skipped blank and comment lines still count in i, so the number in a message is the line's
    // place in the list.
    auto e = parse_entry(line, base_dir, std::string(label) + ":" + std::to_string(i + 1) + ": ");
    if (!e) return std::unexpected(e.error());
    entries.push_back(std::move(*e));
  }

  // What a lookup must give back for one record. entry is the entry's number counted from 1 for
  // use in the message, and 0 for the count record.
  struct Expected {
    Text name;
    Text value;
    std::size_t entry;
  };
  std::vector<Expected> expected;
  Bytes buf;
  // The record is appended before the name is moved into the list; the other order would write an
  // emptied name.
  auto add = [&](Text name, std::string_view value, std::size_t entry) {
    append_record(buf, name, value);
    expected.push_back({std::move(name), Text(value), entry});
  };
  add("num", dec(static_cast<std::int64_t>(entries.size())), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Record names count from 1: the first entry uses REGpath1, REGtype1 and so on.
    const Text n = dec(static_cast<std::int64_t>(i + 1));
    add("REGpath" + n, entries[i].path, i + 1);
    add("REGtype" + n, entries[i].type, i + 1);
    add("REGdata" + n, entries[i].data, i + 1);
    add("REGoff" + n, entries[i].remove, i + 1);
    add("REGname" + n, entries[i].name, i + 1);
  }
  // Records are found by searching, so data that happen to hold another record's marker would
  // be misread by the installer. Read everything back the way it will.
  for (const Expected& x : expected) {
    // A record left out for its empty value is not found, and value_or turns that into the empty
    // value expected here.
    if (find_record(buf, x.name).value_or(Bytes()) != x.value) {
      return fail(std::string(label) + ": entry " + std::to_string(x.entry) + ": its texts contain \"" +
                  shown(x.name) + "\" record markers and would be misread; change the data");
    }
  }
  return buf;
}

}  // namespace qvx::mksetup
