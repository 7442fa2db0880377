/*
 * Parses a hand-written list of DLL calls and packs it into two parallel files, one with the
 * images and one with the moments, export names and arguments. Piece i of both files belongs to
 * call i, so they must be built in the same order and with the same separator. An arg line
 * attaches to the latest call, which makes the order of lines significant. Before returning,
 * dll_call_files splits its own output again and compares it with the parsed calls, because the
 * format has no escaping for its markers.
 */
#include "dll_calls.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/compressed_data.h"
#include "core/keyed_records.h"
#include "output_files.h"
#include "pe_resource.h"
#include "utf8.h"

namespace qvx::mksetup {
namespace {

// These constants are joined to and compared with GBK text, so their bytes must be GBK as well.
constexpr std::string_view kPieceSeparator = "ZorvDLL分割标记";
constexpr std::string_view kEntrySeparator = "\r\nDLL标记$";
constexpr std::string_view kFieldSeparator = "$参数，";
constexpr std::string_view kText = "文本型";
constexpr std::string_view kBytes = "字节集";
constexpr std::string_view kInteger = "整数型";
constexpr std::size_t kMaxArguments = 15;

struct Argument {
  Text name, type, value;
};

// The moment is kept as the digit that is written, "0" for setup and "1" for uninstall, and the
// image as the whole DLL file.
struct Call {
  Text moment;
  std::string dll;  // path as given, UTF-8
  Text export_name;
  Bytes image;
  std::vector<Argument> args;
  std::size_t line = 0;
};

// The last field keeps any further tabs: with max 4, an arg line whose value is a, tab, b yields
// that value whole. There is at least one field, so f[0] exists even for a line without tabs.
std::vector<std::string_view> tab_fields(std::string_view line, std::size_t max) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < max) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  fields.push_back(line);
  return fields;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Entries are joined as name, type, value, with the entry separator only between them, so a call
// without arguments gives an empty string.
Bytes encoded_arguments(const std::vector<Argument>& args) {
  Bytes out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out.append(kEntrySeparator);
    out += args[i].name + Text(kFieldSeparator) + args[i].type + Text(kFieldSeparator) + args[i].value;
  }
  return out;
}

// Reads the files back with the installer's rules and compares them with the calls.
bool reads_back(const DllCallFiles& files, const std::vector<Call>& calls) {
  const std::vector<Text> db = split(decompress_data(files.db), kPieceSeparator);
  const std::vector<Text> ini = split(files.ini, kPieceSeparator);
  // A separator inside an image or a text yields an extra piece, which shows up here as a wrong
  // count.
  if (db.size() != calls.size() || ini.size() != calls.size()) return false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    const std::size_t at = db[i].find("DLLparam_end");
    // The 12 is the length of "DLLparam_end". The image is the rest of the piece after it.
    if (at == Text::npos || db[i].substr(at + 12) != c.image) return false;
    if (bytes_between(ini[i], "DLLmd", "DLLmd_end") != c.moment) return false;
    if (bytes_between(ini[i], "DLLname", "DLLname_end") != c.export_name) return false;
    const Bytes params = bytes_between(ini[i], "DLLparam", "DLLparam_end");
    const std::vector<Text> entries = split(params, kEntrySeparator);
    if (entries.size() != c.args.size()) return false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      std::vector<Text> parts = split(entries[k], kFieldSeparator);
      // Pads an entry that came back short, so the comparison below can index three parts. A value
      // holding the field separator splits into more than three; its third part is then only the
      // beginning of the value, and the comparison fails.
      parts.resize(3);
      if (parts[0] != c.args[k].name || parts[1] != c.args[k].type || parts[2] != c.args[k].value) return false;
    }
  }
  return true;
}

}  // namespace

Result<DllCallFiles> dll_call_files(std::string_view list, std::string_view label, const std::string& base_dir) {
  // All parsing below runs on GBK. Second bytes of GBK characters start at 0x40, so looking for
  // tabs, blanks or "#" cannot hit the middle of a character.
  auto gbk = utf8_to_gbk_checked(without_bom(list), label);
  if (!gbk) return std::unexpected(gbk.error());
  std::vector<Call> calls;
  const auto lines = text_lines(*gbk);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = std::string(label) + ":" + std::to_string(i + 1) + ": ";
    const std::string_view line = lines[i];
    if (trim_blanks(line).empty() || trim_blanks(line).starts_with('#')) continue;
    const auto f = tab_fields(line, 4);
    const std::string_view kind = trim_blanks(f[0]);
    if (kind == "call") {
      if (f.size() != 4) return fail(where + "expected: call, moment, DLL file, export (separated by tabs)");
      Call c;
      c.line = i + 1;
      const std::string_view moment = trim_blanks(f[1]);
      if (moment == "setup" || moment == "0") {
        c.moment = "0";
      } else if (moment == "uninstall" || moment == "1") {
        c.moment = "1";
      } else {
        return fail(where + "moment must be setup or uninstall, not \"" + shown(moment) + "\"");
      }
      // The path goes back to UTF-8 for opening the file and for messages, while the export name
      // stays in GBK as it is written out.
      c.dll = gbk_to_utf8(trim_blanks(f[2]));
      c.export_name = trim_blanks(f[3]);
      if (c.export_name.empty()) return fail(where + "the export name is empty");
      const std::filesystem::path p(c.dll);
      const std::string file = p.is_absolute() ? p.string() : (std::filesystem::path(base_dir) / p).string();
      auto image = read_file(file);
      if (!image) return fail(where + image.error().message);
      if (!is_pe_image(*image)) return fail(where + file + " is not a Windows DLL");
      c.image = std::move(*image);
      calls.push_back(std::move(c));
    } else if (kind == "arg") {
      if (calls.empty()) return fail(where + "an arg line needs a call line above it");
      if (f.size() != 4) return fail(where + "expected: arg, type, name, value (separated by tabs)");
      // Tested before the argument is added, so the 15th is accepted and the 16th refused.
      if (calls.back().args.size() == kMaxArguments) {
        return fail(where + "a call takes at most " + std::to_string(kMaxArguments) + " arguments");
      }
      Argument a;
      const std::string_view type = trim_blanks(f[1]);
      if (type == "text" || type == kText) {
        a.type = kText;
      } else if (type == "bytes" || type == kBytes) {
        a.type = kBytes;
      } else if (type == "int" || type == kInteger) {
        a.type = kInteger;
      } else {
        return fail(where + "type must be text, bytes or int, not \"" + shown(type) + "\"");
      }
      a.name = trim_blanks(f[2]);
      // Not trimmed, since leading and trailing blanks belong to a text or bytes value. Only an
      // int is trimmed, below.
      a.value = f[3];
      if (a.type == kInteger) {
        a.value = trim_blanks(a.value);
        std::int32_t v = 0;
        // The whole value must be consumed: "-5" passes, "12x" stops at the x, "+5" is not
        // accepted and 2147483648 is out of range. The number itself is only a check; the digits
        // are stored as written.
        const auto r = std::from_chars(a.value.data(), a.value.data() + a.value.size(), v);
        if (a.value.empty() || r.ec != std::errc() || r.ptr != a.value.data() + a.value.size()) {
          return fail(where + "an int value must be a decimal 32-bit number");
        }
      }
      calls.back().args.push_back(std::move(a));
    } else {
      return fail(where + "a line starts with call or arg, not \"" + shown(kind) + "\"");
    }
  }
  if (calls.empty()) return fail(std::string(label) + ": no call lines");

  Bytes db;
  DllCallFiles files;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (i > 0) {
      db.append(kPieceSeparator);
      files.ini.append(kPieceSeparator);
    }
    const Call& c = calls[i];
    // This file carries no arguments, so nothing stands before the marker. They go into the ini
    // piece of the same index.
    db += "DLLparam_end" + c.image;
    files.ini += "DLLmd" + c.moment + "DLLmd_end" + "DLLname" + c.export_name + "DLLname_end" + "DLLparam" +
                 encoded_arguments(c.args) + "DLLparam_end";
  }
  // Compression covers the joined pieces as one block, so reading back has to decompress before it
  // splits.
  files.db = compress_data(db);
  if (!reads_back(files, calls)) {
    return fail(std::string(label) + ": a DLL image or a text holds one of the markers of the DLL files "
                "(\"" + shown(kPieceSeparator) + "\", \"DLLparam_end\", ...); the installer would misread it");
  }
  return files;
}

}  // namespace qvx::mksetup
