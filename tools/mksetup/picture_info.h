// What the builder needs to know of a picture file: its format and size, read from the header
// (the wizard decides by content, whatever the name ends in), and a plain picture of its own
// for the starter configuration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx::mksetup {

enum class PictureFormat { unknown, jpeg, png, bmp, gif };

struct PictureInfo {
  PictureFormat format = PictureFormat::unknown;
  int width = 0;  // 0 when the header does not say
  int height = 0;
};

PictureInfo picture_info(std::string_view bytes);

// A Windows icon file: the header, at least one image, every image inside the file.
bool is_icon_file(std::string_view bytes);

// A 24-bit BMP of the given size, a vertical gradient from `top` to `bottom` (0xRRGGBB).
std::string gradient_bmp(int width, int height, std::uint32_t top, std::uint32_t bottom);

}  // namespace qvx::mksetup
