// Opening an archive: locate it, read its header (decoding an encoded or encrypted header first).
#pragma once

#include "archiver/archive.h"
#include "archiver/source.h"

namespace qvx::arc {

// Gives not_archive, header_broken, header_crc, password (an encrypted header that the password
// does not open), not_support or no_memory on failure.
[[nodiscard]] Code open_archive(DecodeContext& ctx, Archive& out);

// Reads a folder whole into memory (for the encoded header), checking its CRC when it has one.
[[nodiscard]] Code decode_folder_to_memory(const StreamsInfo& s, std::size_t folder, DecodeContext& ctx,
                                           std::vector<std::uint8_t>& out);

}  // namespace qvx::arc
