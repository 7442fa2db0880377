// The extent of a PE program image inside a file (bytes behind it are an overlay: appended data).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvx {

// The end of the last section's raw data, or nothing when the bytes are no valid PE image.
std::optional<std::uint64_t> pe_image_end(std::string_view file);

// Clears the certificate table entry of the image's header. A signed setup package's stub points
// it at a signature behind the blocks; an image copied out of the package has no such bytes.
void clear_certificate_entry(std::string& image);

}  // namespace qvx
