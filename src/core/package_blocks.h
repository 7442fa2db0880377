// The setup package: the stub image followed by marked blocks (mode tag, payload, configuration
// archive). Each block is 0x00, start marker, 0x01, content, end marker, 0x01.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/byte_file.h"
#include "core/text.h"

namespace qvx::blocks {

// The marker texts, without the 0x01 suffix. The suffix is only ever joined at run time: the stub
// carries these texts among its constants, and a stored "marker + 0x01" would be found as a block.
inline constexpr std::string_view kModeTagStart = "QVX-mark=配置包A";
inline constexpr std::string_view kModeTagEnd = "QVX-mark=配置包B";
inline constexpr std::string_view kPayloadStart = "QVX-mark=7zipdataA";
inline constexpr std::string_view kPayloadEnd = "QVX-mark=7zipdataB";
inline constexpr std::string_view kConfigStart = "QVX-mark=配置包sA";
inline constexpr std::string_view kConfigEnd = "QVX-mark=配置包sB";

inline constexpr std::string_view kSetupTag = "qvx-1";
inline constexpr std::string_view kUninstallerTag = "qvx-2";

inline constexpr std::uint64_t kForwardWindowSize = 15 * 1024 * 1024;
inline constexpr std::uint64_t kStubWindowSize = 5 * 1024 * 1024;
// The forward search reads and searches each window in pieces of this size, so that the bytes
// are still in the processor's cache when they are searched and copied.
inline constexpr std::uint64_t kForwardPieceSize = 256 * 1024;
// The reverse search starts with a window this small and makes each next one four times larger,
// up to kForwardWindowSize: a configuration archive of a few KB then costs a few KB of reading,
// whatever the size of the package in front of it.
inline constexpr std::uint64_t kReverseFirstWindowSize = 64 * 1024;

// Offset of the archive inside a payload copied out of a package: the start marker and 0x01.
inline constexpr std::uint64_t kPayloadCopyArchiveOffset = 19;

// The window sizes of the searches. The program always reads with the defaults; tests and the
// fuzzer pass sizes of a few bytes, so that many window edges fall inside a short input and are
// searched by the same code.
struct WindowSizes {
  std::uint64_t forward = kForwardWindowSize;
  std::uint64_t forward_piece = kForwardPieceSize;
  std::uint64_t stub = kStubWindowSize;
  std::uint64_t reverse_first = kReverseFirstWindowSize;  // grows up to `forward`
};

// Called between windows of a long forward search with the share read so far, in percent.
using ProgressFn = std::function<void(int percent)>;

// Reads the file from its start in 15 MiB windows, strictly in sequence, looking for the block
// that starts with `start` + 0x01 and ends with `end` + 0x01. Without copy_to it returns the
// block's content (empty when not found). With copy_to it writes everything from the start
// marker to the end of the window holding the end marker (the archiver finds the archive behind
// the marker) and returns empty bytes. A marker that straddles two windows is found.
Bytes forward_block_read(ByteFile& file, std::string_view start, std::string_view end,
                         ByteFile* copy_to = nullptr, const ProgressFn& progress = {},
                         const WindowSizes& sizes = {});

// The content of the last block of that kind, reading windows backwards from the end (64 KiB,
// then four times larger each, at most 15 MiB), so finding the configuration archive does not
// grow with the payload in front of it.
Bytes reverse_block_read(ByteFile& file, std::string_view end, std::string_view start,
                         const WindowSizes& sizes = {});

// Everything in front of the first block that starts with `start`, without the 0x00 separator.
// Empty when there is no such block.
Bytes stub_image_read(ByteFile& file, std::string_view start, const WindowSizes& sizes = {});

// Finds one marker in any number of buffers. Data that holds no marker is looked at every
// (marker length - 1)-th byte, not at every byte; the table behind that is one bit for each
// two-byte pair, 8 KiB, small enough to stay in the first-level cache.
class MarkerFinder {
 public:
  // The marker's bytes must outlive the finder.
  explicit MarkerFinder(std::string_view marker);
  // The first occurrence of the marker in `hay` at or after `from`, or npos.
  std::size_t find(std::string_view hay, std::size_t from = 0) const;

 private:
  std::string_view marker_;
  std::unique_ptr<unsigned char[]> pairs_;  // bit v set for each two-byte pair v the marker holds
};

// One whole block, separator included: 0x00, start, 0x01, content, end, 0x01.
Bytes make_block(std::string_view start, std::string_view content, std::string_view end);

// The bytes a mode tag append writes at the end of a file (a mode tag block).
inline Bytes mode_tag_block(std::string_view tag) { return make_block(kModeTagStart, tag, kModeTagEnd); }

}  // namespace qvx::blocks
