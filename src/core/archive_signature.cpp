#include "core/archive_signature.h"

namespace qvx {

namespace {
// The six signature bytes and major version 0.
bool is_signature(std::string_view b) {
  return b.size() >= 7 && b.substr(0, 6) == kSevenZipSignature.substr(0, 6) && b[6] == '\0';
}
}  // namespace

bool signature_needs_repair(std::string_view at0, std::string_view at1) {
  return !is_signature(at0) && !is_signature(at1);
}

}  // namespace qvx
