// One setup of a product at a time: a named mutex per product, held until the process ends.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// The mutex name of a product's setup: "Global\qvxsetup-" and the MD5 text of the product name,
// so any name (Chinese, blanks, backslashes) gives a valid object name of fixed length, the same
// in every session of the machine.
Text setup_mutex_name(std::string_view product_name);

// Claims the product's setup for this process until it ends. False when another process holds
// the claim; true also when the system could not make the mutex at all (nothing is stopped for
// that).
bool claim_setup_instance(std::string_view product_name);

}  // namespace qvx
