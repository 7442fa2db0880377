/*
 * Fills variable values into the configuration files in two passes. The first replaces the names,
 * variable by variable, and collects the values that refer to records. The second runs once all
 * names are done and swaps each collected reference for its record, so record bytes that happen to
 * look like a name or a reference stay untouched.
 */
#include "core/variable_substitution.h"

#include <algorithm>

#include "core/keyed_records.h"

namespace qvx {
namespace {

struct Reference {
  Text text;
  Bytes value;
};

// Replaces every occurrence of every reference, all found in the original buffer and applied in
// ascending position order; overlapping finds (one reference the start of another) keep the
// first-positioned, longer one.
Bytes replace_references(std::string_view buffer, const std::vector<Reference>& refs) {
  struct Hit {
    std::size_t at;
    std::size_t len;
    // Points into refs, which must stay unchanged while the hits are in use.
    const Bytes* value;
  };
  std::vector<Hit> hits;
  for (const Reference& r : refs) {
    if (r.text.empty()) continue;
    for (std::size_t at = buffer.find(r.text); at != std::string_view::npos;
         at = buffer.find(r.text, at + r.text.size())) {
      hits.push_back({at, r.text.size(), &r.value});
    }
  }
  // With references of 3 and 4 bytes both found at offset 10, the longer sorts first and moves
  // from to 14, so the shorter is skipped.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.at != b.at ? a.at < b.at : a.len > b.len;
  });
  Bytes out;
  std::size_t from = 0;
  for (const Hit& h : hits) {
    if (h.at < from) continue;  // inside a reference already replaced
    out.append(buffer.substr(from, h.at - from));
    out.append(*h.value);
    from = h.at + h.len;
  }
  out.append(buffer.substr(from));
  return out;
}

}  // namespace

void substitute_variables(SubstitutedFiles& files, const std::vector<Variable>& variables,
                          std::string_view var_data) {
  std::vector<Reference> refs;
  for (const Variable& v : variables) {
    if (v.value.compare(0, kResourceReferencePrefix.size(), kResourceReferencePrefix) == 0) {
      // A reference without a record gets empty bytes, which removes its text from the files.
      refs.push_back({v.value, find_record(var_data, v.value).value_or(Bytes())});
    }
    for (Bytes& f : files) f = replace_all(f, v.name, v.value);
  }
  if (refs.empty()) return;
  for (Bytes& f : files) f = replace_references(f, refs);
}

Bytes join_uninstall_data(std::string_view dll_ini, std::string_view dll_db,
                          std::string_view var_data, std::string_view variable_ini) {
  Bytes out;
  // An empty file still adds its separator, so the order of the parts holds.
  for (std::string_view part : {dll_ini, dll_db, var_data, variable_ini}) {
    out.append(part);
    out.append(kUninstallDataSeparator);
  }
  return out;
}

}  // namespace qvx
