// The two readers of program files: the image extent and certificate entry (the stub, at run
// time) and the resource directory walk (the package builder reading a stub's key). Any bytes:
// no read leaves the file, a resource found is bytes of a file taken for a program, and clearing
// the certificate entry zeroes 8 bytes at most, in a file with an extent.
//
// Input: options byte (which resource id), then the resource type name and the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/pe_image.h"
#include "fuzz_support.h"
#include "mksetup/pe_resource.h"

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t options = fuzz::take_byte(data, size);
  const auto t = fuzz::split_input(data, size, 2);
  const std::string_view type_name = t[0].empty() ? std::string_view("KEY") : t[0];
  const std::string_view image = t[1];

  const auto end = pe_image_end(image);
  std::string cleared(image);
  clear_certificate_entry(cleared);
  FUZZ_CHECK(cleared.size() == image.size());
  std::size_t changed = 0, first = image.size(), last = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (cleared[i] == image[i]) continue;
    FUZZ_CHECK(cleared[i] == '\0');
    ++changed;
    first = std::min(first, i);
    last = i;
  }
  FUZZ_CHECK(changed == 0 || (end && last - first < 8));

  // The resource reader asks less of the headers than the extent does (it accepts an optional
  // header cut off by the end of the file), so neither answer implies the other.
  const bool pe = mksetup::is_pe_image(image);
  const std::uint16_t id = options & 1 ? 250 : options;
  const auto found = mksetup::find_named_type_resource(image, type_name, id);
  if (found) FUZZ_CHECK(pe && image.find(*found) != std::string_view::npos);
  if (mksetup::has_signature(image)) FUZZ_CHECK(pe);
  return 0;
}
