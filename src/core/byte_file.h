// The file interface the block searches and format readers work on. The Windows program opens
// files by GBK path through the platform layer; native tools and tests use StdioFile or MemoryFile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qvx {

class ByteFile {
 public:
  virtual ~ByteFile() = default;
  virtual std::uint64_t size() = 0;
  // Moves the position to offset (from the start). False when that is not possible.
  virtual bool seek(std::uint64_t offset) = 0;
  // Reads up to n bytes at the position and advances it; returns how many were read (0 at the
  // end or on failure).
  virtual std::size_t read(char* into, std::size_t n) = 0;
  // Writes the whole buffer at the position; false when not everything was written.
  virtual bool write(std::string_view bytes) = 0;
};

// A file held in memory; writes grow it as a file would (a gap is filled with zero bytes).
class MemoryFile final : public ByteFile {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() override { return bytes_.size(); }
  bool seek(std::uint64_t offset) override;
  std::size_t read(char* into, std::size_t n) override;
  bool write(std::string_view bytes) override;
  const std::string& bytes() const { return bytes_; }
  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  std::string bytes_;
  std::uint64_t pos_ = 0;
  std::uint64_t bytes_read_ = 0;
};

// A file opened through the C library with a narrow path (native tools and tests).
class StdioFile final : public ByteFile {
 public:
  enum class Mode { read, read_write, create };
  StdioFile(const std::string& path, Mode mode);
  ~StdioFile() override;
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;
  bool is_open() const { return f_ != nullptr; }
  std::uint64_t size() override;
  bool seek(std::uint64_t offset) override;
  std::size_t read(char* into, std::size_t n) override;
  bool write(std::string_view bytes) override;

 private:
  std::FILE* f_ = nullptr;
};

// Whole-file helpers for native code (narrow paths). read_whole_file gives empty bytes for a
// missing file; write_whole_file replaces the file.
std::string read_whole_file(const std::string& path);
[[nodiscard]] bool write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace qvx
