// The block operations on the setup package's own file (and on a generated uninstaller).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/package_blocks.h"
#include "core/text.h"

namespace qvx {

// The content of the first block between the markers, searched forward; empty when absent.
Bytes read_block_forward(std::string_view path, std::string_view start, std::string_view end);

// The content of the last block between the markers, searched backward from the end.
Bytes read_block_reverse(std::string_view path, std::string_view end, std::string_view start);

// The folders of payload copies in the temporary folder (made by make_private_folder).
inline constexpr std::string_view kPayloadFolderPrefix = "qvx-pay-";

// Where the archive lies in a payload copy: behind the block's start marker and its 0x01.
inline constexpr std::uint64_t kPayloadSignatureOffset = 19;

// Copies the payload block (from its start marker to the end of the window holding its end
// marker) into a fresh private folder (kPayloadFolderPrefix) as a fresh temporary name +
// ".7zqvx", repairs the archive's signature, and returns that path (empty when the folder
// cannot be made). The copy is remembered as a temporary of the run, and it stays held until
// release_payload_copy: others may read it, nobody else may write, rename or delete it.
Text copy_payload_block(std::string_view path, const blocks::ProgressFn& progress);

// Lets go of the payload copy, so that it can be removed. For when its extraction has ended,
// and for the end of the run.
void release_payload_copy();

// Everything in front of the mode tag block: the program image that becomes an uninstaller.
Bytes read_stub_image(std::string_view path);

// A fresh temporary name in the temporary directory (only chosen, not created).
Text fresh_temp_name_in(std::string_view dir);

}  // namespace qvx
