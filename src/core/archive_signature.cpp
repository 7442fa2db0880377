#include "core/archive_signature.h"

namespace qvx {

bool signature_needs_repair(std::string_view at0, std::string_view at1) {
  return at0 != kSevenZipSignature && at1 != kSevenZipSignature;
}

}  // namespace qvx
