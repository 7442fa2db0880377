// A small 7z writer on 7-Zip's C encoders, for the archives the builder must make itself: the
// configuration archive (always encrypted) and a payload archive with a password. 7zz draws a
// random initialisation vector for every encrypted archive; this writer derives it from the
// password and the content instead, so the same input always gives the same bytes.
//
// What it writes: one solid folder of x86 executables (BCJ, then LZMA2) and one of everything
// else (LZMA2, in independent blocks of lzma2_block_size), or stored data at level 0; with a password, every folder and the header
// (LZMA) are encrypted with 7zAES (AES-256-CBC, key = SHA-256 over 2^19 rounds). No times and
// no attributes are stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/byte_file.h"
#include "core/text.h"
#include "result.h"

namespace qvx::mksetup {

struct ArchiveItem {
  std::string name;     // path inside the archive, UTF-8, folders joined by '/'
  bool is_dir = false;
  std::string source;   // file that holds the content; empty: `content` holds it
  Bytes content;
};

struct ArchiveSettings {
  int level = 5;           // 0: stored; 1 to 9: LZMA2 levels as 7-Zip defines them
  std::u16string password; // empty: nothing is encrypted
  // Called while compressing with the bytes read so far and the total; returning false stops
  // the work (the result is then an error).
  std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

// Writes the archive of the items to `out` (an empty file that supports seeking back). Items
// are stored in a fixed order (executables, other files, then folders and empty files; each
// group by name), so the order the caller lists them in does not matter. A source that cannot
// be read, or that changes size while it is read, fails the archive.
Result<> write_7z(ByteFile& out, std::vector<ArchiveItem> items, const ArchiveSettings& settings);

// The size of the independent blocks LZMA2 payloads are written in, so that the installer can
// decode them on several threads: the dictionary 7-Zip's encoder takes for the level (1 MiB to
// 256 MiB, whole MiB). Each block starts with an empty dictionary, which costs little (0.2 % on
// a payload of text and incompressible files, against one block), while a payload of a few
// hundred MiB gets enough blocks to keep every core busy and each decoding thread holds only a
// dictionary's worth of output. It depends on the level alone, so a package's bytes do not
// depend on the machine that built it.
std::uint64_t lzma2_block_size(int level);

// The items for a folder tree: every file and folder below `root`, names relative to it.
// Symbolic links are followed; anything else that is not a file or folder is an error.
Result<std::vector<ArchiveItem>> folder_items(const std::string& root);

}  // namespace qvx::mksetup
