// The return values of the archiver API. The engine reports these directly, so the DLL and the
// native front end hand the same numbers to their callers.
#pragma once

namespace qvx::arc {

enum class Code : int {
  ok = 0,
  method = 0x8009,          // a method the engine does not know (a warning in this API family)
  password = 0x800A,        // wrong password: 7zAES has no check value, so it shows as bad data
  file_crc = 0x800C,        // data error or CRC mismatch in a file
  make_directory = 0x8012,
  cannot_write = 0x8013,
  header_crc = 0x8016,
  header_broken = 0x8017,
  not_archive = 0x8019,
  command_name = 0x801C,
  no_memory = 0x801E,
  already_running = 0x801F,
  user_cancel = 0x8020,
  not_support = 0x8023,
};

constexpr bool failed(Code c) { return c != Code::ok; }

}  // namespace qvx::arc
