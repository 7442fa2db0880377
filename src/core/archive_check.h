// Whether the encrypted header of a 7z archive arrived as it was written, judged without the
// password. 7zAES has no check value: a wrong password and damaged bytes fail alike. The start
// header's CRC covers where the header lies and that header's CRC; that CRC covers the
// unencrypted description of the encrypted header; and the package builder records there the
// CRC of the encrypted header bytes themselves. When all three hold, the bytes the password is
// tried on are as written.
#pragma once

#include <string_view>

namespace qvx {

enum class HeaderBytes {
  intact,   // every CRC in front of the decryption holds, the encrypted bytes' own included
  damaged,  // one of them does not, or the archive is cut short
  unknown,  // nothing to judge by: no encrypted header, or no CRC of its bytes (older builders, 7-Zip)
};

// The archive's first two bytes are not looked at (the configuration archive is stored with
// them altered).
HeaderBytes encrypted_header_bytes(std::string_view archive);

}  // namespace qvx
