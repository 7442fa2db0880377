/*
 * Backs ByteFile twice, with a string in memory and with a C stream, and builds the whole-file
 * helpers on the stream version. Each object has one position that seek sets and that read and
 * write both advance, so a caller seeks before it switches place. A StdioFile that failed to open
 * stays usable: its calls return 0 or false.
 */
#include "core/byte_file.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#define qvx_fseek _fseeki64
#define qvx_ftell _ftelli64
#else
#define qvx_fseek fseeko
#define qvx_ftell ftello
#endif

namespace qvx {

bool MemoryFile::seek(std::uint64_t offset) {
  // Any offset is accepted, even past the end; read then gives 0 and write fills the gap.
  pos_ = offset;
  return true;
}

std::size_t MemoryFile::read(char* into, std::size_t n) {
  if (pos_ >= bytes_.size()) return 0;
  std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - pos_));
  std::memcpy(into, bytes_.data() + pos_, take);
  pos_ += take;
  bytes_read_ += take;
  return take;
}

bool MemoryFile::write(std::string_view bytes) {
  // With 3 bytes held and the position at 5, bytes 3 and 4 become zero before the data lands at 5.
  if (pos_ > bytes_.size()) bytes_.resize(static_cast<std::size_t>(pos_), '\0');
  std::size_t at = static_cast<std::size_t>(pos_);
  if (at + bytes.size() > bytes_.size()) bytes_.resize(at + bytes.size());
  std::memcpy(bytes_.data() + at, bytes.data(), bytes.size());
  pos_ += bytes.size();
  return true;
}

StdioFile::StdioFile(const std::string& path, Mode mode) {
  // "r+b" needs an existing file and keeps its content; "w+b" creates the file or empties it.
  const char* how = mode == Mode::read ? "rb" : mode == Mode::read_write ? "r+b" : "w+b";
  f_ = std::fopen(path.c_str(), how);
}

StdioFile::~StdioFile() {
  if (f_) std::fclose(f_);
}

std::uint64_t StdioFile::size() {
  if (!f_) return 0;
  long long here = qvx_ftell(f_);
  if (qvx_fseek(f_, 0, SEEK_END) != 0) return 0;
  long long end = qvx_ftell(f_);
  // Restores the position, so asking for the size between two reads does not disturb them.
  qvx_fseek(f_, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

bool StdioFile::seek(std::uint64_t offset) {
  return f_ && qvx_fseek(f_, static_cast<long long>(offset), SEEK_SET) == 0;
}

std::size_t StdioFile::read(char* into, std::size_t n) {
  return f_ ? std::fread(into, 1, n, f_) : 0;
}

bool StdioFile::write(std::string_view bytes) {
  return f_ && std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
}

std::string read_whole_file(const std::string& path) {
  StdioFile f(path, StdioFile::Mode::read);
  if (!f.is_open()) return {};
  std::string out(static_cast<std::size_t>(f.size()), '\0');
  std::size_t got = f.read(out.data(), out.size());
  // Drops the zero padding when fewer bytes arrive than size() announced.
  out.resize(got);
  return out;
}

bool write_whole_file(const std::string& path, std::string_view bytes) {
  StdioFile f(path, StdioFile::Mode::create);
  return f.is_open() && f.write(bytes);
}

}  // namespace qvx
