// The extent of a PE program image inside a file (bytes behind it are an overlay: appended data).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvx {

// The end of the last section's raw data, or nothing when the bytes are no valid PE image.
std::optional<std::uint64_t> pe_image_end(std::string_view file);

}  // namespace qvx
