// Finding the 7z archive in a file that may carry other bytes in front of it (an installer stub,
// block markers) and behind it (further blocks).
#pragma once

#include <cstdint>
#include <vector>

#include "archiver/in_stream.h"
#include "archiver/result.h"

namespace qvx::arc {

struct Located {
  std::uint64_t start = 0;            // offset of the signature header
  std::vector<std::uint8_t> header;   // the next header, CRC already checked
};

// Looks at offset 0 first, then (for a PE file) from the end of the last section, then from the
// start. A candidate counts only when its start header CRC, the header's place inside the input,
// the header CRC and the header's first byte all hold, so a stray or decoy signature does not stop
// the search. Without a valid candidate: the failure of the first candidate whose start header
// was sound (header_broken for a header outside the input, header_crc for a bad CRC), else
// not_archive.
[[nodiscard]] Code locate_archive(InStream& in, Located& out);

// End of the last section of a PE image (where appended data begins), or 0 when the input is not
// a PE file.
std::uint64_t pe_overlay_offset(InStream& in);

}  // namespace qvx::arc
