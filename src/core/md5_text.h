#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits: the form of the configuration
// archive password, the install password check and the package DLL file names.
Text md5_text(std::string_view bytes);

}  // namespace qvx
