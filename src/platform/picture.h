// Pictures: decoding image bytes with GDI+ (first frame; PNG keeps its alpha channel) and the
// picture objects that draw an image with alpha over a cached copy of the parent's background.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "core/setup_state.h"

namespace qvx {

// GDI+ for as long as the object lives. The program makes one at start-up, before any picture
// is decoded; tests make their own.
class PictureKit {
 public:
  PictureKit();
  ~PictureKit();
  PictureKit(const PictureKit&) = delete;
  PictureKit& operator=(const PictureKit&) = delete;
  bool ok() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

// True when the bytes start with the PNG signature's first four bytes 89 50 4E 47.
bool is_png(std::string_view bytes);

enum class DrawMode {
  stretch,  // fill the box
  fit,      // as large as fits, keeping the aspect ratio, centred
  natural,  // natural size at the top left corner
};

// A decoded image: the first frame of a PNG, JPEG, BMP, GIF or any other format GDI+ reads.
class Image {
 public:
  // Null for empty or undecodable bytes.
  static std::shared_ptr<Image> decode(std::string_view bytes);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The alpha value (0..255) of a pixel; 255 for formats without alpha.
  int alpha_at(int x, int y) const;
  // Draws the image into `box` of the device context with the draw mode, blending its alpha
  // channel over what the context already holds.
  void draw(HDC dc, const RECT& box, DrawMode mode) const;

 private:
  Image() = default;
  void* bitmap_ = nullptr;  // GpBitmap*
  int width_ = 0;
  int height_ = 0;
};

// An alpha-capable picture attached to a picture box. Once attached, the box is painted by the
// object: the parent's background is copied once into a cache (the parent paints itself into a
// memory bitmap through WM_PRINTCLIENT), the image is drawn over that copy with its alpha, and
// the result goes to the screen in one piece.
class PictureObject {
 public:
  PictureObject() = default;
  ~PictureObject();
  PictureObject(const PictureObject&) = delete;
  PictureObject& operator=(const PictureObject&) = delete;

  // Takes over the painting of the box (and leaves the box it painted before, if any).
  void attach(HWND box);
  void detach();
  HWND box() const { return box_; }

  void set_image(std::shared_ptr<Image> image);
  void set_image_bytes(std::string_view bytes);
  const Image* image() const { return image_.get(); }

  void set_draw_mode(DrawMode mode);
  DrawMode draw_mode() const { return mode_; }

  // Forgets the cached background, e.g. after the parent changed colour.
  void refresh_background();

  // Paints the box's client area into dc (called by the box's own painting).
  void paint(HDC dc, const RECT& client);

  // The object attached to a box, or null.
  static PictureObject* attached_to(HWND box);

 private:
  void redraw() const;

  HWND box_ = nullptr;
  std::shared_ptr<Image> image_;
  DrawMode mode_ = DrawMode::stretch;
  HBITMAP background_ = nullptr;
  SIZE background_size_{};
};

// Fills state.picture_objects with twenty fresh objects and state.uninstall_object with one.
void make_picture_objects(SetupState& state);

}  // namespace qvx
