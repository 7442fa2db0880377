// The block operations on the setup package's own file (and on a generated uninstaller).
#pragma once

#include <string_view>

#include "core/package_blocks.h"
#include "core/text.h"

namespace qvx {

// The content of the first block between the markers, searched forward; empty when absent.
Bytes read_block_forward(std::string_view path, std::string_view start, std::string_view end);

// The content of the last block between the markers, searched backward from the end.
Bytes read_block_reverse(std::string_view path, std::string_view end, std::string_view start);

// Copies the payload block (from its start marker to the end of the window holding its end
// marker) into temp_dir + a fresh temporary name + ".7zqvx" and returns that path. The archive
// then lies 19 bytes into the file.
Text copy_payload_block(std::string_view path, const blocks::ProgressFn& progress);

// Everything in front of the mode tag block: the program image that becomes an uninstaller.
Bytes read_stub_image(std::string_view path);

// A fresh temporary name in the temporary directory (only chosen, not created).
Text fresh_temp_name_in(std::string_view dir);

}  // namespace qvx
