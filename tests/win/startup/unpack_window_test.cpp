/*
 * Takes the unpack window through one life: a report before opening is dropped, reports while it
 * is open show in both label and caption, and after closing there are no texts to read. The steps
 * work on the same window, so their order matters.
 */
#include "startup/unpack_window.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(UnpackWindow, ShowsTheLastReportedPercentage) {
  EXPECT_FALSE(unpack_window_texts());
  report_unpack_progress(5);  // no window: ignored
  open_unpack_window();
  auto t = unpack_window_texts();
  ASSERT_TRUE(t);
  // Centred: on a 1920 x 1080 screen at 831, 505, always 257 x 70.
  const auto place = unpack_window_rect();
  ASSERT_TRUE(place);
  EXPECT_EQ(place->left, static_cast<int>(GetSystemMetrics(SM_CXSCREEN) / 2.0 - 129));
  EXPECT_EQ(place->top, static_cast<int>(GetSystemMetrics(SM_CYSCREEN) / 2.0 - 35));
  EXPECT_EQ(place->right - place->left, 257);
  EXPECT_EQ(place->bottom - place->top, 70);
  EXPECT_EQ(t->label, "Please wait while Setup is\r\n\r\n   upacking data: 0%");
  report_unpack_progress(0);  // 0 is no report
  EXPECT_EQ(unpack_window_texts()->label, "Please wait while Setup is\r\n\r\n   upacking data: 0%");
  // No read in between: the texts must show 33, the latest report, not a sum such as 41.
  for (int p : {1, 7, 33}) report_unpack_progress(p);
  t = unpack_window_texts();
  EXPECT_EQ(t->label, "Please wait while Setup is\r\n\r\n   upacking data: 33%");
  EXPECT_EQ(t->caption, "unpacking data: 33%");
  close_unpack_window();
  EXPECT_FALSE(unpack_window_texts());
}

}  // namespace
}  // namespace qvx
