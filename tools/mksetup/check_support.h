// The pieces the configuration checks share: texts in UTF-8 with their line and column, the
// nearest known name for a misspelt one, and the INI lines as the installer's reader splits them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

namespace qvx::mksetup::check {

// A text file of the configuration as UTF-8, whatever the packager's encoding.
struct TextFile {
  std::string path;  // for the diagnostics
  std::string text;  // UTF-8
};

// Collects the findings of one run.
class Findings {
 public:
  void error(const std::string& file, std::size_t line, std::size_t column, std::string text) {
    list_.push_back({file, line, column, true, std::move(text)});
  }
  void warning(const std::string& file, std::size_t line, std::size_t column, std::string text) {
    list_.push_back({file, line, column, false, std::move(text)});
  }
  std::vector<Diagnostic> take() { return std::move(list_); }

 private:
  std::vector<Diagnostic> list_;
};

// 1-based line and column (in characters) of a byte offset of a UTF-8 text.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};
Position position_of(std::string_view text, std::size_t offset);

// The number of characters of a UTF-8 text.
std::size_t char_count(std::string_view text);

// The known name closest to `name` by edit distance over characters, when it is close enough to
// be a misspelling of it (letter case of ASCII letters does not count).
std::optional<std::string> nearest(std::string_view name, const std::vector<std::string>& known);

// "; did you mean X?" or nothing.
std::string did_you_mean(std::string_view name, const std::vector<std::string>& known);

// A GBK name of this program as the packager writes it.
inline std::string nm(std::string_view gbk) { return shown(gbk); }

// One line of an INI text, split as the installer's reader splits it.
struct IniLine {
  std::size_t number = 0;       // 1-based
  std::size_t offset = 0;       // of the line's first byte in the text
  std::string_view text;        // trimmed
  bool is_section = false;
  std::string_view name;        // section or key name, trimmed
  std::size_t name_offset = 0;  // in the text
  std::optional<std::string_view> value;  // trimmed, one pair of enclosing quotes removed
  std::size_t value_offset = 0;
};
std::vector<IniLine> ini_lines(std::string_view text);

// The text with every keyed record (name, 0x01, value, name, "end") blanked out, line breaks
// kept, so that INI lines and their positions stay as they were. The names found and their
// offsets are returned.
struct RecordSpan {
  std::string name;
  std::size_t offset = 0;
};
std::string without_records(std::string_view text, std::vector<RecordSpan>& records);

// The records of a keyed-record file (GUItext.ini, var_data.ini), in order.
std::vector<RecordSpan> record_names(std::string_view text);

}  // namespace qvx::mksetup::check
