#include "platform/package_file.h"

#include <windows.h>

#include "core/temp_name.h"
#include "platform/files.h"
#include "platform/run_temporaries.h"
#include "platform/text_convert.h"

namespace qvx {

Bytes read_block_forward(std::string_view path, std::string_view start, std::string_view end) {
  auto f = open_for_search(path);
  return f ? blocks::forward_block_read(*f, start, end) : Bytes();
}

Bytes read_block_reverse(std::string_view path, std::string_view end, std::string_view start) {
  auto f = open_for_search(path);
  return f ? blocks::reverse_block_read(*f, end, start) : Bytes();
}

Text fresh_temp_name_in(std::string_view dir) {
  return fresh_temp_name(GetTickCount(), [&](std::string_view name) {
    return GetFileAttributesW(widen(Text(dir) + Text(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
  });
}

Text copy_payload_block(std::string_view path, const blocks::ProgressFn& progress) {
  const Text dir = temp_dir();
  const Text copy_path = dir + fresh_temp_name_in(dir) + ".7zqvx";
  remember_temporary(copy_path);
  // The file starts as one 0x00 byte, so a package without a payload block leaves a file that
  // is no archive rather than none at all.
  if (!write_file(copy_path, std::string_view("\0", 1))) return copy_path;
  Win32File copy(copy_path, 2, 3);
  auto own = open_for_search(path);
  if (own && copy.is_open()) {
    blocks::forward_block_read(*own, blocks::kPayloadStart, blocks::kPayloadEnd, &copy, progress);
  }
  return copy_path;
}

Bytes read_stub_image(std::string_view path) {
  auto f = open_for_search(path);
  return f ? blocks::stub_image_read(*f, blocks::kModeTagStart) : Bytes();
}

}  // namespace qvx
