#include "platform/package_file.h"

#include <windows.h>

#include <memory>

#include "core/temp_name.h"
#include "platform/files.h"
#include "platform/private_folder.h"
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

namespace {
std::unique_ptr<Win32File>& held_copy() {
  static std::unique_ptr<Win32File> copy;
  return copy;
}
}  // namespace

Text fresh_temp_name_in(std::string_view dir) {
  return fresh_temp_name(GetTickCount(), [&](std::string_view name) {
    return GetFileAttributesW(widen(Text(dir) + Text(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
  });
}

Text copy_payload_block(std::string_view path, const blocks::ProgressFn& progress) {
  release_payload_copy();
  // The copy is extracted later, elevated, into the install folder, so a program of the user
  // must not swap it meanwhile: it goes into a folder only this run may write, and the handle
  // that writes it stays open until the extraction has ended. Sharing reading only, that handle
  // refuses every other writer, rename and delete; the archiver reads the copy, sharing writes.
  const Text folder = make_private_folder(temp_dir(), kPayloadFolderPrefix);
  if (folder.empty()) return {};
  const Text copy_path = folder + "\\" + fresh_temp_name_in(folder + "\\") + ".7zqvx";
  remember_temporary(copy_path);
  auto copy = std::make_unique<Win32File>(unique_file(CreateFileW(widen(copy_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                                  FILE_SHARE_READ, nullptr, CREATE_NEW,
                                                                  FILE_ATTRIBUTE_NORMAL, nullptr)));
  // The file starts as one 0x00 byte, so a package without a payload block leaves a file that
  // is no archive rather than none at all.
  if (!copy->is_open() || !copy->write(std::string_view("\0", 1)) || !copy->seek(0)) return copy_path;
  if (auto own = open_for_search(path)) {
    blocks::forward_block_read(*own, blocks::kPayloadStart, blocks::kPayloadEnd, copy.get(), progress);
  }
  repair_archive_signature(*copy, kPayloadSignatureOffset);
  held_copy() = std::move(copy);
  return copy_path;
}

void release_payload_copy() { held_copy().reset(); }

Bytes read_stub_image(std::string_view path) {
  auto f = open_for_search(path);
  return f ? blocks::stub_image_read(*f, blocks::kModeTagStart) : Bytes();
}

}  // namespace qvx
