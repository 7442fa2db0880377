// The small borderless window that shows the percentage while the payload is copied out of the
// package before the wizard appears.
#pragma once

#include <optional>

#include "core/text.h"

namespace qvx {

void open_unpack_window();
// Shows the percentage; 0 and a closed window are ignored.
void report_unpack_progress(int percent);
void close_unpack_window();

// The caption and the progress text the window shows now; nothing when it is not open.
struct UnpackWindowTexts {
  Text caption;
  Text label;
};
std::optional<UnpackWindowTexts> unpack_window_texts();

struct ScreenRect {
  int left, top, right, bottom;
};
std::optional<ScreenRect> unpack_window_rect();

}  // namespace qvx
