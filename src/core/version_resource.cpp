#include "core/version_resource.h"

#include <vector>

namespace qvx {
namespace {

constexpr std::string_view kTemplateLines[] = {
    "1 VERSIONINFO",
    "FILEVERSION 0,1,1010,2020",
    "PRODUCTVERSION 0,1,1010,2020",
    "FILEOS 0x40004",
    "FILETYPE 0x1",
    "",
    "{",
    "\tBLOCK \"StringFileInfo\"",
    "\t{",
    "\t\tBLOCK \"080404B0\"",
    "\t\t{",
    "\t\t\tVALUE \"CompanyName\", \"公司\"",
    "\t\t\tVALUE \"FileDescription\", \"描述\"",
    "\t\t\tVALUE \"FileVersion\", \"文件版本\"",
    "\t\t\tVALUE \"InternalName\", \"内部名称\"",
    "\t\t\tVALUE \"LegalCopyright\", \"版权\"",
    "\t\t\tVALUE \"OriginalFilename\", \"源文件名\"",
    "\t\t\tVALUE \"ProductName\", \"产品名称\"",
    "\t\t\tVALUE \"ProductVersion\", \"产品版本\"",
    "\t\t}",
    "\t}",
    "",
    "\tBLOCK \"VarFileInfo\"",
    "\t{",
    "\t\tVALUE \"Translation\", 0x0804 0x04B0",
    "\t}",
    "}",
    "",
};

// Placeholder and the index of the version text that replaces it, in replacement order.
constexpr std::pair<std::string_view, int> kPlaceholders[] = {
    {"公司", 0}, {"描述", 1}, {"版权", 4}, {"文件版本", 2},
    {"内部名称", 3}, {"源文件名", 5}, {"产品名称", 6}, {"产品版本", 7},
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The name between two quotes as the resource keeps it: a key is a NUL-terminated text there, so
// a NUL inside the script's name ends it (or a reader would take the rest for the next piece,
// and "Translation" followed by a NUL would be written as a text but read as the language list).
std::string_view quoted_name(std::string_view line, std::size_t q1, std::size_t q2) {
  if (q1 == std::string_view::npos || q2 == std::string_view::npos || q2 <= q1) return {};
  const std::string_view name = line.substr(q1 + 1, q2 - q1 - 1);
  return name.substr(0, name.find('\0'));
}

enum class Kind { open, close, block, value, fileversion, productversion, fileos, filetype, plain };

Kind classify(std::string_view line) {
  if (starts(line, "{")) return Kind::open;
  if (starts(line, "}")) return Kind::close;
  if (starts(line, "BLOCK")) return Kind::block;
  if (starts(line, "VALUE")) return Kind::value;
  if (starts(line, "FILEVERSION")) return Kind::fileversion;
  if (starts(line, "PRODUCTVERSION")) return Kind::productversion;
  if (starts(line, "FILEOS")) return Kind::fileos;
  if (starts(line, "FILETYPE")) return Kind::filetype;
  return Kind::plain;
}

// The text after the first blank of the line, trimmed.
std::string_view argument(std::string_view line) {
  std::size_t blank = line.find(' ');
  return blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank + 1));
}

class Out {
 public:
  void u16(std::uint16_t v) {
    b_.push_back(static_cast<char>(v & 0xFF));
    b_.push_back(static_cast<char>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void wtext(std::u16string_view s) {
    for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
    u16(0);
  }
  void ascii(std::string_view s) {
    for (char c : s) u16(static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
    u16(0);
  }
  void pad() {
    while (b_.size() % 4) b_.push_back('\0');
  }
  void set_u16(std::size_t at, std::uint16_t v) {
    b_[at] = static_cast<char>(v & 0xFF);
    b_[at + 1] = static_cast<char>(v >> 8);
  }
  std::size_t size() const { return b_.size(); }
  Bytes& bytes() { return b_; }

 private:
  Bytes b_;
};

std::uint32_t version_word(std::string_view a, std::string_view b) {
  return static_cast<std::uint32_t>(leading_int(a)) << 16 | (static_cast<std::uint32_t>(leading_int(b)) & 0xFFFF);
}

void header(Out& out, std::string_view key, std::uint16_t type) {
  out.u16(0);
  out.u16(0);
  out.u16(type);
  out.ascii(key);
  out.pad();
}

// Every length of the format is 16 bits.
constexpr std::size_t kMaxResourceSize = 0xFFFF;

// Text values longer than `cap` UTF-16 units are cut to it (never between the two halves of a
// surrogate pair).
std::u16string cut_text(std::u16string text, std::size_t cap) {
  if (text.size() <= cap) return text;
  text.resize(cap);
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text;
}

void value_piece(Out& out, std::string_view line, const ToUtf16& to_utf16, std::size_t cap) {
  const std::size_t comma = line.find(',');
  const std::size_t q1 = line.find('"');
  if (comma == std::string_view::npos || q1 == std::string_view::npos || q1 > comma) return;
  const std::string_view key = quoted_name(line, q1, line.substr(0, comma).rfind('"'));
  const std::string_view rest = line.substr(comma + 1);

  if (key == "Translation") {
    std::vector<Text> parts;
    for (const Text& p : split(trim(rest), " ")) {
      if (!p.empty()) parts.push_back(p);
    }
    if (parts.size() < 2) return;
    const std::size_t start = out.size();
    header(out, key, 1);
    out.u16(static_cast<std::uint16_t>(read_hex(parts[0])));
    out.u16(static_cast<std::uint16_t>(read_hex(parts[1])));
    out.set_u16(start, static_cast<std::uint16_t>(out.size() - start));
    out.set_u16(start + 2, 4);
    return;
  }
  const std::size_t v1 = rest.find('"');
  const std::size_t v2 = rest.rfind('"');
  const std::string_view value =
      v1 != std::string_view::npos && v2 > v1 ? rest.substr(v1 + 1, v2 - v1 - 1) : std::string_view();
  const std::size_t start = out.size();
  header(out, key, 1);
  const std::size_t value_at = out.size();
  out.wtext(cut_text(to_utf16(value), cap));
  out.pad();
  out.set_u16(start, static_cast<std::uint16_t>(out.size() - start));
  out.set_u16(start + 2, static_cast<std::uint16_t>((out.size() - value_at) / 2));
}

// The pieces up to the "}" that closes the top level. Open blocks are kept on a list, not in
// nested calls: a script may nest blocks as deep as it has lines.
void block_reader(Out& out, const std::vector<std::string_view>& lines, std::size_t next,
                  const ToUtf16& to_utf16, std::size_t cap) {
  std::vector<std::size_t> open;  // where each open block starts
  auto close_block = [&] {
    out.set_u16(open.back(), static_cast<std::uint16_t>(out.size() - open.back()));
    open.pop_back();
  };
  while (next < lines.size()) {
    const std::string_view line = lines[next++];
    switch (classify(line)) {
      case Kind::block:
        open.push_back(out.size());
        header(out, quoted_name(line, line.find('"'), line.rfind('"')), 1);
        break;
      case Kind::value:
        value_piece(out, line, to_utf16, cap);
        break;
      case Kind::close:
        if (open.empty()) return;
        close_block();
        break;
      default:
        break;
    }
  }
  while (!open.empty()) close_block();
}

}  // namespace

std::int64_t read_hex(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (starts(s, "0x")) s.remove_prefix(2);
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * 16 + static_cast<std::uint64_t>(d);
  }
  return static_cast<std::int64_t>(negative ? 0 - v : v);
}

Text fill_version_script(const VersionTexts& texts) {
  Text script;
  for (std::string_view line : kTemplateLines) {
    script.append(line);
    script.append("\r\n");
  }
  for (const auto& [placeholder, index] : kPlaceholders) {
    script = replace_all(script, placeholder, texts[static_cast<std::size_t>(index)]);
  }
  return script;
}

Bytes compile_version_script(std::string_view script, const ToUtf16& to_utf16) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < script.size();) {
    std::size_t end = script.find("\r\n", at);
    if (end == std::string_view::npos) end = script.size();
    lines.push_back(trim(script.substr(at, end - at)));
    at = end + 2;
  }

  std::uint32_t fixed[13] = {0xFEEF04BD, 1, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0};
  std::size_t next = 0;
  while (next < lines.size()) {
    const std::string_view line = lines[next++];
    const Kind kind = classify(line);
    if (kind == Kind::open) break;
    if (kind == Kind::fileversion || kind == Kind::productversion) {
      const std::vector<Text> parts = split(argument(line), ",");
      if (parts.size() > 3) {
        const std::size_t at = kind == Kind::fileversion ? 2 : 4;
        fixed[at] = version_word(parts[0], parts[1]);
        fixed[at + 1] = version_word(parts[2], parts[3]);
      }
    } else if (kind == Kind::fileos) {
      fixed[8] = static_cast<std::uint32_t>(read_hex(argument(line)));
    } else if (kind == Kind::filetype) {
      fixed[9] = static_cast<std::uint32_t>(read_hex(argument(line)));
    }
  }

  auto build = [&](std::size_t cap) {
    Out out;
    out.u16(0);
    out.u16(52);
    out.u16(0);
    out.ascii("VS_VERSION_INFO");
    out.pad();
    for (std::uint32_t v : fixed) out.u32(v);
    block_reader(out, lines, next, to_utf16, cap);
    out.set_u16(0, static_cast<std::uint16_t>(out.size()));
    return std::move(out.bytes());
  };
  Bytes whole = build(kMaxResourceSize);
  if (whole.size() <= kMaxResourceSize) return whole;
  // Too long for 16-bit lengths: the longest text values are cut to one common length, the
  // largest that lets the resource fit, so short values stay whole and no piece is lost.
  if (build(0).size() > kMaxResourceSize) return {};
  std::size_t fits = 0, too_long = kMaxResourceSize;
  while (too_long - fits > 1) {
    const std::size_t cap = fits + (too_long - fits) / 2;
    (build(cap).size() <= kMaxResourceSize ? fits : too_long) = cap;
  }
  return build(fits);
}

}  // namespace qvx
