#include "uninstall/uninstall_record.h"

namespace qvx {

bool is_usable_product_name(std::string_view name) {
  if (name.find_first_not_of(". ") == std::string_view::npos) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (is_gbk_lead(c) && i + 1 < name.size()) {
      ++i;  // a trail byte 0x5C is part of its character, not a backslash
      continue;
    }
    if (c < 0x20 || Text("\\/:*?\"<>|").find(static_cast<char>(c)) != Text::npos) return false;
  }
  return true;
}

}  // namespace qvx
