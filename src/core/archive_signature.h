// The 7z signature repair. The configuration archive is stored with its first two bytes altered;
// a payload copied out of a package starts 19 bytes in, behind its block marker.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvx {

// 37 7A BC AF 27 1C 00 03: signature and format version 0.3 as the repair checks them.
inline constexpr std::string_view kSevenZipSignature{"7z\xBC\xAF\x27\x1C\x00\x03", 8};

// Whether the repair writes "7z" at its offset: not when the bytes at offset 0 or at offset 1
// already are a 7z signature. Any minor format version counts (7-Zip writes 0.4 today): taking
// only 0.3 for intact would write "7z" into the start header of a newer archive, such as a
// volume file beside the package, and break it.
bool signature_needs_repair(std::string_view at0, std::string_view at1);

}  // namespace qvx
