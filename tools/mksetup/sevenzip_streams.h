// The byte streams of the 7z writer (sevenzip_writer.cpp): contents read from files or memory,
// through the x86 branch converter; packed bytes written through AES-256-CBC; and the hashing
// behind 7zAES keys and our deterministic IVs. On 7-Zip's C primitives.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_file.h"
#include "core/text.h"

namespace qvx::mksetup::sevenzip {

using Digest = std::array<unsigned char, 32>;
using Iv = std::array<unsigned char, 16>;

// The tables of CRC-32, AES and SHA-256; call before anything below (once is enough).
void init_tables();

class Sha256 {
 public:
  Sha256();
  Sha256& add(std::string_view bytes);
  Sha256& add_u64(std::uint64_t v);  // little-endian
  Digest final();

 private:
  alignas(16) unsigned char state_[128];  // CSha256, kept opaque to users of this header
};

Bytes utf16le(std::u16string_view s);

// The 7zAES key: SHA-256 over 2^19 rounds of (salt, UTF-16LE password, 64-bit round number),
// without a salt, as 7-Zip makes it.
inline constexpr unsigned kAesCyclesPower = 19;
Digest aes_key(std::u16string_view password);

// Whether data start like an x86 or x64 Windows program, worth the branch converter.
bool looks_like_x86_program(std::string_view head);

// One file's content: a file on disk (path) or bytes in memory (path empty), of a size measured
// before.
struct Source {
  std::string path;
  const Bytes* content = nullptr;
  std::uint64_t size = 0;
};

// Reads the sources one after the other as one stream, with the CRC of each. A source that
// cannot be read or is no longer of its measured size ends the stream with error() set.
class ContentReader {
 public:
  explicit ContentReader(std::vector<Source> sources) : sources_(std::move(sources)) {}
  // Up to n bytes; 0 at the end or on failure.
  std::size_t read(char* into, std::size_t n);
  const std::vector<std::uint32_t>& crcs() const { return crcs_; }
  const std::string& error() const { return error_; }

 private:
  std::size_t failed(std::string message);
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  std::vector<Source> sources_;
  std::size_t index_ = 0;
  bool started_ = false;
  std::uint64_t done_ = 0;
  std::uint32_t crc_ = 0;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::vector<std::uint32_t> crcs_;
  std::string error_;
};

// The reader's stream through the x86 branch converter (BCJ), as the 7z coder 03030103 wants
// it: relative call and jump targets made absolute, so that compression finds more repeats.
class X86Filter {
 public:
  explicit X86Filter(ContentReader& reader) : reader_(reader) {}
  std::size_t read(char* into, std::size_t n);

 private:
  ContentReader& reader_;
  std::vector<char> buf_ = std::vector<char>(1 << 16);
  std::size_t pos_ = 0;     // next byte to hand out
  std::size_t ready_ = 0;   // bytes before this are converted
  std::size_t filled_ = 0;  // bytes before this hold data
  bool eof_ = false;
  std::uint32_t pc_ = 0;
  std::uint32_t state_ = 0;
};

// Writes packed bytes to the archive file, encrypted with AES-256-CBC when there is a key.
class PackedWriter {
 public:
  PackedWriter(ByteFile& file, const Digest* key, const Iv& iv);
  bool write(const unsigned char* data, std::size_t n);
  // Pads the last block with zero bytes, as 7-Zip does (the reader knows the true size).
  bool finish();
  std::uint64_t plain_size() const { return plain_size_; }
  std::uint64_t written() const { return written_; }
  // The CRC of the bytes written so far, as they lie in the archive (encrypted, if they are).
  std::uint32_t packed_crc() const;
  bool failed() const { return failed_; }

 private:
  bool put(const unsigned char* data, std::size_t n);
  bool encrypt(std::size_t n);

  ByteFile& file_;
  const Digest* key_;
  alignas(16) std::uint32_t aes_[4 * (1 + 1 + 15)];  // IV, key mode, round keys
  std::vector<unsigned char> pending_;               // plain bytes not encrypted yet
  std::vector<unsigned char> block_;
  std::uint64_t plain_size_ = 0;
  std::uint64_t written_ = 0;
  std::uint32_t crc_ = 0xFFFFFFFF;
  bool failed_ = false;
};

}  // namespace qvx::mksetup::sevenzip
