// libFuzzer over the package builder's picture and icon readers (`mksetup check` reads the
// packager's pictures to warn of a wrong format or shape). Any bytes: the readers stay inside the
// file and a stated height is never negative. The plain picture of the starter configuration
// reads back as a BMP of its own size.
//
// Input: a mode byte (bit 0: a plain picture whose width and height are the next two bytes), then
// the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "mksetup/picture_info.h"

using namespace qvx::mksetup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mode = qvx::fuzz::take_byte(data, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (mode & 1) {
    const int width = 1 + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 64);
    const int height = 1 + (bytes.size() < 2 ? 0 : static_cast<unsigned char>(bytes[1]) % 64);
    const PictureInfo info = picture_info(gradient_bmp(width, height, 0x102030, 0xF0E0D0));
    FUZZ_CHECK(info.format == PictureFormat::bmp && info.width == width && info.height == height);
    return 0;
  }
  const PictureInfo info = picture_info(bytes);
  FUZZ_CHECK(info.height >= 0 || info.format != PictureFormat::bmp);
  if (info.format == PictureFormat::unknown) FUZZ_CHECK(info.width == 0 && info.height == 0);
  (void)is_icon_file(bytes);
  return 0;
}
