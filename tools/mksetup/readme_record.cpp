#include "readme_record.h"

#include <optional>

#include "utf8.h"

namespace qvx::mksetup {
namespace {

// Where the record's value lies in the file, found the way the installer finds it.
struct Span {
  std::size_t record = 0;  // the record's first byte (its name)
  std::size_t value = 0;
  std::size_t value_end = 0;
  std::size_t record_end = 0;
};

std::optional<Span> find_span(std::string_view file, std::string_view name) {
  const Bytes start = Bytes(name) + "\x01";
  const Bytes end = Bytes(name) + "end";
  const std::size_t s = file.find(start);
  if (s == std::string_view::npos) return std::nullopt;
  const std::size_t e = file.find(end, s + start.size());
  if (e == std::string_view::npos) return std::nullopt;
  return Span{s, s + start.size(), e, e + end.size()};
}

}  // namespace

Result<Bytes> with_readme(std::string_view data_ini, std::string_view text, Encoding encoding,
                          std::string_view label) {
  // Normalise line ends: the packager's editor may write LF or CR LF.
  Bytes crlf;
  for (std::string_view line : text_lines(without_bom(text))) crlf += Bytes(line) + "\r\n";
  auto gbk = utf8_to_gbk_checked(crlf, label);
  if (!gbk) return std::unexpected(gbk.error());

  // The names in the file's own encoding.
  const Bytes name = encoding == Encoding::gbk ? Bytes(kReadmeRecord) : shown(kReadmeRecord);
  const Bytes section = "[" + Bytes(config_names::kReadmeSection) + "]";
  const Bytes header = encoding == Encoding::gbk ? section : shown(section);
  const Bytes value = encoding == Encoding::gbk ? *gbk : crlf;
  if (value.find(name + "end") != Bytes::npos) {
    return fail(std::string(label) + ": the text holds the record's end marker \"" + shown(kReadmeRecord) + "end\"");
  }

  Bytes out(data_ini);
  if (const auto span = find_span(out, name)) {
    if (value.empty()) {
      out.erase(span->record, span->record_end - span->record);
    } else {
      out.replace(span->value, span->value_end - span->value, value);
    }
    return out;
  }
  if (value.empty()) return out;
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  out += header + "\r\n" + name + "\x01" + value + name + "end";
  return out;
}

}  // namespace qvx::mksetup
