/*
 * Rewrites resources inside an executable on disk: an icon group with its images, a data resource
 * or the version block. Each operation opens one update on the target, queues its changes there
 * and commits them last, so a return before the commit discards them all. The version path also
 * reads the target before and after its update, to keep the bytes behind the image.
 */
#include "uninstall/program_resources.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "core/pe_image.h"
#include "platform/files.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {
namespace {

// Copies through memcpy because the offset may be unaligned. The caller must have checked that
// four bytes lie at it.
std::uint32_t le32(std::string_view b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Begins an update that keeps the other resources; discarded unless committed.
unique_resource_update begin_update(std::string_view target) {
  return unique_resource_update(BeginUpdateResourceW(widen(target).c_str(), FALSE));
}

// Releasing the handle first leaves the wrapper nothing to discard, whether or not the write
// succeeds.
bool commit(unique_resource_update& u) { return EndUpdateResourceW(u.release(), FALSE) != 0; }

}  // namespace

IconResult replace_icon_group(std::string_view icon_file, std::string_view target,
                              std::string_view group_name, unsigned short language) {
  const Bytes icon = read_file(icon_file);
  if (icon.empty()) return IconResult::no_icon;
  if (icon.size() < 6) return IconResult::failed;
  const std::size_t n = le16(icon, 4);
  // The header takes 6 bytes and each entry 16, so two images need at least 38 bytes.
  if (n == 0 || 6 + 16 * n > icon.size()) return IconResult::failed;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = 6 + 16 * i;
    // Widened to 64 bits so the sum below cannot wrap: offset 0xFFFFFFF0 plus size 0x20 would be
    // 0x10 in 32 bits and pass the test.
    const std::uint64_t size = le32(icon, e + 8), offset = le32(icon, e + 12);
    if (size == 0 || offset + size > icon.size()) return IconResult::failed;
  }

  auto u = begin_update(target);
  if (!u) return IconResult::failed;
  Bytes group(icon.substr(0, 6));
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = 6 + 16 * i;
    // A group resource entry is the file's entry with its 4-byte offset replaced by a 2-byte icon
    // id, low byte first. Two images thus give 6 + 2 * 14 = 34 bytes.
    group.append(icon.substr(e, 12));
    const auto id = static_cast<std::uint16_t>(i + 1);
    group.push_back(static_cast<char>(id & 0xFF));
    group.push_back(static_cast<char>(id >> 8));
    const Bytes image = icon.substr(le32(icon, e + 12), le32(icon, e + 8));
    if (!UpdateResourceW(u.get(), MAKEINTRESOURCEW(3) /* RT_ICON */, MAKEINTRESOURCEW(id), language,
                         const_cast<char*>(image.data()), static_cast<DWORD>(image.size()))) {
      return IconResult::failed;
    }
  }
  const std::wstring name = widen(group_name);
  if (!UpdateResourceW(u.get(), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, name.c_str(), language,
                       group.data(), static_cast<DWORD>(group.size()))) {
    return IconResult::failed;
  }
  return commit(u) ? IconResult::replaced : IconResult::failed;
}

bool add_data_resource(std::string_view target, std::string_view bytes, std::string_view type_name,
                       unsigned short id) {
  auto u = begin_update(target);
  if (!u) return false;
  const std::wstring type = widen(type_name);
  if (!UpdateResourceW(u.get(), type.c_str(), MAKEINTRESOURCEW(id), 0,
                       const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()))) {
    return false;
  }
  return commit(u);
}

void write_version_resource(std::string_view target, const VersionTexts& texts) {
  // Bytes behind the program image: some resource updaters drop them, others move them along.
  const Bytes before = read_file(target);
  // For an image ending at byte 1000 in a file of 1200, the tail is the last 200 bytes.
  const auto image_end = pe_image_end(before);
  const Bytes tail = image_end && *image_end < before.size() ? before.substr(*image_end) : Bytes();

  const Bytes compiled = compile_version_script(fill_version_script(texts), [](std::string_view s) {
    return gbk_to_utf16(s);
  });
  auto u = begin_update(target);
  // The order matters: the commit is reached only once the resource has been queued.
  if (!u || !UpdateResourceW(u.get(), MAKEINTRESOURCEW(16) /* RT_VERSION */, MAKEINTRESOURCEW(1), 2052,
                             const_cast<char*>(compiled.data()), static_cast<DWORD>(compiled.size())) ||
      !commit(u)) {
    return;
  }
  if (tail.empty()) return;
  const Bytes after = read_file(target);
  const auto new_end = pe_image_end(after);
  // The tail counts as kept only if it follows the new image end directly, with the same length
  // and bytes.
  const bool kept = new_end && after.size() - *new_end == tail.size() &&
                    after.compare(*new_end, tail.size(), tail) == 0;
  // Cutting at the new image end first drops a shifted or partial tail, so it is not stored twice.
  // Without a readable image end the file stays as the update left it.
  if (!kept && new_end) (void)write_file(target, after.substr(0, *new_end) + tail);
}

}  // namespace qvx
