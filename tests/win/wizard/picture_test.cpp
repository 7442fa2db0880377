// Pictures: decoding, and alpha drawn over the parent's background.
#include "image_fixtures.h"
#include "platform/picture.h"
#include "wizard_support.h"

namespace qvx::test {
namespace {

namespace w = wizard;

// The colour of a pixel of a control as it paints itself.
struct Capture {
  // The control paints into a memory bitmap of its own client size through WM_PRINTCLIENT, so the
  // pixels read do not depend on the window being shown or uncovered. A client rectangle starts at
  // 0, 0, which makes right and bottom the width and height.
  explicit Capture(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    width = rc.right;
    height = rc.bottom;
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen's context because a fresh memory context holds a monochrome bitmap, and
    // a bitmap compatible with that would lose the colours.
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  }
  ~Capture() {
    // The old bitmap goes back first: a bitmap still selected into a context cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  int width, height;
};

// The largest difference in a single channel: RGB(255, 128, 128) against RGB(250, 130, 128) gives
// 5.
int channel_distance(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

TEST(Pictures, DecodesPngWithAlphaAndJpeg) {
  PictureKit kit;
  ASSERT_TRUE(kit.ok());
  EXPECT_TRUE(is_png(kAlphaPng));
  EXPECT_FALSE(is_png(kBlueJpg));
  const auto png = Image::decode(kAlphaPng);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 4);
  EXPECT_EQ(png->alpha_at(0, 0), 0);
  EXPECT_EQ(png->alpha_at(3, 3), 128);
  const auto jpg = Image::decode(kBlueJpg);
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->alpha_at(1, 1), 255);
  EXPECT_FALSE(Image::decode(""));
  EXPECT_FALSE(Image::decode("not a picture"));
}

TEST(Pictures, PngWelcomePictureIsDrawnWithAlphaOverItsPage) {
  PictureKit kit;
  WizardRun run("qvx_pictures_png");
  run.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n");
  // PNG bytes under a .jpg name: the format has to be recognised from the content.
  run.file("界面图片.jpg", kAlphaPng);
  run.file("界面小图片.jpg", kBlueJpg);
  run.create();
  const SetupState& s = run.state;
  EXPECT_EQ(s.picture_objects[0]->box(), run[w::kWelcomePicture].hwnd());
  EXPECT_EQ(s.picture_objects[1]->box(), run[w::kFinishedPicture].hwnd());
  EXPECT_EQ(s.picture_objects[2]->box(), nullptr);  // the JPEG header needs no object
  EXPECT_TRUE(run[w::kLicencePicture].has_picture());
  EXPECT_TRUE(run[w::kSparePicture].has_picture());
  for (const auto& object : s.picture_objects) EXPECT_EQ(object->draw_mode(), DrawMode::stretch);

  // Stretched over the box: the transparent left half shows the page's background, the right
  // half red blended half and half with it.
  const Capture welcome(run[w::kWelcomePicture].hwnd());
  const COLORREF page = GetSysColor(COLOR_BTNFACE);
  // Alpha 128 is about one half. With a page colour of (240, 240, 240) the expected blend is (247,
  // 120, 120).
  const COLORREF blend = RGB((255 + GetRValue(page)) / 2, GetGValue(page) / 2, GetBValue(page) / 2);
  // The picture is four pixels wide, so one eighth and seven eighths of the box are the middles of
  // its first and last columns, away from the edge between the halves.
  EXPECT_LE(channel_distance(welcome.at(welcome.width / 8, welcome.height / 2), page), 2);
  EXPECT_LE(channel_distance(welcome.at(welcome.width * 7 / 8, welcome.height / 2), blend), 4);

  const Capture header(run[w::kLicencePicture].hwnd());
  // The wider tolerance leaves room for JPEG's lossy colours.
  EXPECT_LE(channel_distance(header.at(header.width / 2, header.height / 2), RGB(0, 0, 255)), 8);
}

TEST(Pictures, InstallingPictureTakesThePlaceOfTheList) {
  PictureKit kit;
  for (bool png : {false, true}) {
    SCOPED_TRACE(png ? "png" : "jpeg");
    WizardRun run("qvx_pictures_installing");
    run.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n安装位置=C:\\App\r\n");
    run.file("界面安装时图像.jpg", png ? kAlphaPng : kBlueJpg);
    run.create();
    EXPECT_TRUE(run[w::kStatusList].visible());
    EXPECT_FALSE(run[w::kInstallingImage].visible());
    run.wizard->show_installing_picture();
    EXPECT_EQ(run.page(), 4);
    EXPECT_FALSE(run[w::kStatusList].visible());
    EXPECT_TRUE(IsWindowVisible(run[w::kInstallingImage].hwnd()));
    // The comparison must equal png: the picture object holds the image's window for the PNG round
    // and must not hold it for the JPEG round.
    EXPECT_EQ(run.state.picture_objects[6]->box() == run[w::kInstallingImage].hwnd(), png);
  }
  // Without a picture file the same call must leave the list in view.
  WizardRun plain("qvx_pictures_no_installing");
  plain.file("data.ini", "[Zorv软件安装配置]\r\nZorv软件名称=App\r\n");
  plain.create();
  plain.wizard->show_installing_picture();
  EXPECT_TRUE(IsWindowVisible(plain[w::kStatusList].hwnd()));
}

}  // namespace
}  // namespace qvx::test
