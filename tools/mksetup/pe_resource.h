// Resources of a Windows program file, read from its bytes: the builder takes the key of the
// configuration archive's password out of the stub it packs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text.h"

namespace qvx::mksetup {

// Whether the bytes start like a PE program (MZ header pointing at a PE signature).
bool is_pe_image(std::string_view image);

// Whether the program carries an Authenticode signature (a certificate table).
bool has_signature(std::string_view image);

// The data of the resource with the named type (compared without regard to ASCII letter case,
// as the resource loader does) and the integer id, in the first language listed. PE32 and PE32+.
// Nothing when the image is not a PE file, has no such resource, or any offset on the way leads
// outside the file.
std::optional<Bytes> find_named_type_resource(std::string_view image, std::string_view type_name,
                                              std::uint16_t id);

}  // namespace qvx::mksetup
