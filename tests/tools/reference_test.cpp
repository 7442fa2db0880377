// docs/configuration.md documents exactly the names the program reads: every name of
// src/core/config_names.h is in the reference, and every name the reference's tables document is
// one the program reads.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "core/config_names.h"
#include "tool_test_support.h"

namespace qvx {
namespace {

using namespace qvx::tool_test;
namespace names = config_names;

// The names of the reference by kind: "key" entries are "section|key" with "#" behind a
// numbered key; "section", "record", "gui", "variable key", "builtin", "late", "file".
using Names = std::map<std::string, std::set<std::string>>;

// Which table a heading opens.
std::string kind_of_heading(const std::string& h, std::string& section) {
  // For "### [AB]", eight characters long, substr(5, 2) gives "AB". The section is set by such
  // headings alone and stays in force for the rows below.
  if (h.starts_with("### [") && h.ends_with("]")) {
    section = h.substr(5, h.size() - 6);
    return "key";
  }
  if (h == "### Keyed records in data.ini") return "record";
  if (h == "## GUItext.ini") return "gui";
  if (h == "## variable.ini") return "variable key";
  if (h == "### Built-in path variables") return "builtin";
  if (h == "### Placeholders replaced during installation") return "late";
  if (h == "## Files" || h == "## Pictures") return "file";
  // The empty kind closes the current table: rows under an unlisted heading are skipped.
  return "";
}

Names documented(const std::string& text) {
  Names out;
  std::string kind, section;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Every heading line is looked at, so a subheading also ends the table above it unless it
    // opens one itself.
    if (line.starts_with("#")) {
      kind = kind_of_heading(line, section);
      if (kind == "key") out["section"].insert(section);
      continue;
    }
    if (kind.empty() || !line.starts_with("| `")) continue;
    // The name starts at index 3, behind the bar, blank and backtick. In "| `ab`*n* |" the closing
    // backtick is at 5, so the name is "ab" and, being numbered, a key is stored as "section|ab#".
    const std::size_t close = line.find('`', 3);
    if (close == std::string::npos) continue;
    const std::string name = line.substr(3, close - 3);
    // When the backtick ends the line, the position equals the length, which compare allows; it
    // then finds no mark.
    const bool numbered = line.compare(close + 1, 3, "*n*") == 0;
    out[kind].insert(kind == "key" ? section + "|" + name + (numbered ? "#" : "") : name);
  }
  return out;
}

// The constants are converted to UTF-8, the encoding of the document, and built into the same
// entries as documented() makes, so the sets compare directly.
Names read_by_the_program() {
  Names out;
  for (const names::KeySpec& k : names::kDataIniKeys) {
    out["section"].insert(utf8(k.section));
    out["key"].insert(utf8(k.section) + "|" + utf8(k.key) + (k.numbered ? "#" : ""));
  }
  // The section and the record of the readme are added separately, as they do not come from the
  // key table.
  out["section"].insert(utf8(names::kReadmeSection));
  out["record"].insert(utf8(names::kReadmeRecord));
  for (std::string_view r : names::kGuiTextRecords) out["gui"].insert(utf8(r));
  out["variable key"].insert(utf8(names::kVariableValueKey));
  for (std::string_view v : names::kBuiltinVariables) out["builtin"].insert(utf8(v));
  for (std::string_view v : names::kLatePlaceholders) out["late"].insert(utf8(v));
  for (std::string_view f : names::kConfigFiles) out["file"].insert(utf8(f));
  return out;
}

TEST(ConfigurationReference, DocumentsExactlyTheNamesTheProgramReads) {
  const std::string doc = read_file(std::string(QVX_SOURCE_DIR) + "/docs/configuration.md");
  ASSERT_FALSE(doc.empty());
  const Names in_doc = documented(doc);
  const Names in_code = read_by_the_program();
  for (const auto& [kind, code_names] : in_code) {
    // A kind absent from the document counts as an empty set, so each of its names is reported.
    // The conditional yields a temporary that the reference keeps alive.
    const std::set<std::string>& doc_names = in_doc.contains(kind) ? in_doc.at(kind) : std::set<std::string>{};
    for (const std::string& n : code_names) {
      EXPECT_TRUE(doc_names.contains(n)) << kind << " read by the program but not documented: " << n;
    }
    for (const std::string& n : doc_names) {
      EXPECT_TRUE(code_names.contains(n)) << kind << " documented but not read by the program: " << n;
    }
  }
  // The loop above visits only kinds known to the code, so a kind found in the document alone is
  // caught here.
  for (const auto& [kind, doc_names] : in_doc) EXPECT_TRUE(in_code.contains(kind)) << kind;
}

}  // namespace
}  // namespace qvx
