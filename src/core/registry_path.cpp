/*
 * Resolves a path and a value name to a root, key and value name. Both are first joined into one
 * path and then cut at its last backslash, so a name A\B under sub-key Soft gives key Soft\A and
 * value name B.
 */
#include "core/registry_path.h"

namespace qvx {

int registry_root_index(std::string_view path) {
  for (std::size_t i = 0; i < kRegistryRootNames.size(); ++i) {
    if (path.starts_with(kRegistryRootNames[i])) return static_cast<int>(i) + 1;
  }
  return -1;
}

namespace {
// The text after the first "\" character; empty when there is none.
std::string_view after_first_backslash(std::string_view path, bool* found) {
  for (std::size_t at : gbk_char_starts(path)) {
    if (path[at] == '\\') {
      *found = true;
      return path.substr(at + 1);
    }
  }
  *found = false;
  return {};
}
}  // namespace

Text full_value_path(std::string_view path, std::string_view name) {
  bool found = false;
  Text sub(after_first_backslash(path, &found));
  // An empty sub-key gets the backslash too: name V becomes \V, which splits into an empty key and
  // V.
  if (!ends_with_char(sub, '\\')) sub.push_back('\\');
  sub.append(name);
  return sub;
}

RegistryTarget split_registry_path(std::string_view path, std::string_view name) {
  RegistryTarget t;
  t.root_index = registry_root_index(path);
  after_first_backslash(path, &t.has_subkey);
  const Text full = full_value_path(path, name);
  const std::size_t last = rfind_char(full, '\\');
  if (last == Text::npos) {
    t.value_name = full;
  } else {
    t.key = full.substr(0, last);
    t.value_name = full.substr(last + 1);
  }
  return t;
}

}  // namespace qvx
