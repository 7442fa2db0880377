/*
 * Loads GDI+ at run time, decodes image bytes into 32-bit bitmaps and paints them with alpha over
 * a cached copy of what lies behind a picture box. All GDI+ calls go through one table of function
 * pointers, gp, which the first PictureKit fills; decoding before that yields null. Bytes pass
 * through a memory stream into an Image, which a PictureObject shares and draws. The object is
 * tied to its window by a window property, through which attached_to leads from the box back to
 * it. Changes to image or mode only invalidate the box, and the drawing happens when paint is
 * called.
 */
#include "platform/picture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <string>

#include "platform/unique_resource.h"

namespace qvx {
namespace {

// GDI+ is not one of the DLLs Windows always takes from the system directory, so it is not
// imported: an import would be resolved from the folder the setup was downloaded to, before the
// program runs a single line. It is loaded by its full system path instead.
#define QVX_GDIPLUS_FUNCTIONS(X)                                                            \
  X(GdiplusStartup, Gdiplus::GdiplusStartup)                                                \
  X(GdiplusShutdown, Gdiplus::GdiplusShutdown)                                              \
  X(GdipBitmapGetPixel, Gdiplus::DllExports::GdipBitmapGetPixel)                            \
  X(GdipCloneBitmapAreaI, Gdiplus::DllExports::GdipCloneBitmapAreaI)                        \
  X(GdipCreateBitmapFromStream, Gdiplus::DllExports::GdipCreateBitmapFromStream)            \
  X(GdipCreateFromHDC, Gdiplus::DllExports::GdipCreateFromHDC)                              \
  X(GdipCreateImageAttributes, Gdiplus::DllExports::GdipCreateImageAttributes)              \
  X(GdipDeleteGraphics, Gdiplus::DllExports::GdipDeleteGraphics)                            \
  X(GdipDisposeImage, Gdiplus::DllExports::GdipDisposeImage)                                \
  X(GdipDisposeImageAttributes, Gdiplus::DllExports::GdipDisposeImageAttributes)            \
  X(GdipDrawImageRectRectI, Gdiplus::DllExports::GdipDrawImageRectRectI)                    \
  X(GdipGetImageHeight, Gdiplus::DllExports::GdipGetImageHeight)                            \
  X(GdipGetImageWidth, Gdiplus::DllExports::GdipGetImageWidth)                              \
  X(GdipSetCompositingQuality, Gdiplus::DllExports::GdipSetCompositingQuality)              \
  X(GdipSetImageAttributesWrapMode, Gdiplus::DllExports::GdipSetImageAttributesWrapMode)    \
  X(GdipSetInterpolationMode, Gdiplus::DllExports::GdipSetInterpolationMode)                \
  X(GdipSetPixelOffsetMode, Gdiplus::DllExports::GdipSetPixelOffsetMode)

// Each pointer takes its type from the GDI+ headers through decltype, which evaluates nothing and
// so adds no import. A function used below must be in the list above.
struct GdiplusApi {
#define QVX_DECLARE(name, declared) decltype(&declared) name = nullptr;
  QVX_GDIPLUS_FUNCTIONS(QVX_DECLARE)
#undef QVX_DECLARE
  bool loaded = false;
};

GdiplusApi gp;

// Loads GDI+ from the system directory once; false when it or one of its functions is missing.
bool load_gdiplus() {
  // The static makes this run once, so a failure is remembered as well and not tried again.
  static const bool ok = [] {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs instead of the length
    // written, and the buffer holds no usable path.
    if (n == 0 || n >= MAX_PATH) return false;
    const std::wstring path = std::wstring(system, n) + L"\\gdiplus.dll";
    // The module is not freed, since the pointers in gp lead into it until the process ends.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, 0);
    if (!module) return false;
    bool all = true;
#define QVX_RESOLVE(name, declared)                                                      \
  gp.name = reinterpret_cast<decltype(&declared)>(                                       \
      reinterpret_cast<void*>(GetProcAddress(module, #name)));                          \
  all = all && gp.name;
    QVX_GDIPLUS_FUNCTIONS(QVX_RESOLVE)
#undef QVX_RESOLVE
    gp.loaded = all;
    return all;
  }();
  return ok;
}

constexpr wchar_t kAttachedProperty[] = L"qvx.picture_object";

struct GraphicsOwner {
  Gdiplus::GpGraphics* g = nullptr;
  ~GraphicsOwner() {
    if (g) gp.GdipDeleteGraphics(g);
  }
};

// A stream over a copy of the bytes (GDI+ may read the stream after decoding has begun).
com_ptr<IStream> stream_over(std::string_view bytes) {
  com_ptr<IStream> stream;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return stream;
  if (void* p = GlobalLock(memory)) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  // TRUE hands the memory to the stream, which frees it at its last release; only when no stream
  // was made does it have to be freed here.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.put()))) GlobalFree(memory);
  return stream;
}

// Natural size may reach beyond the box. Fit example: a 200x100 image in a 100x100 box at 0,0
// gives 200*100 > 100*100, so the width stays 100, the height becomes 100*100/200 = 50 and y is
// (100-50)/2 = 25.
RECT placed_rect(const RECT& box, int w, int h, DrawMode mode) {
  const int bw = box.right - box.left;
  const int bh = box.bottom - box.top;
  switch (mode) {
    case DrawMode::stretch:
      return box;
    case DrawMode::natural:
      return RECT{box.left, box.top, box.left + w, box.top + h};
    case DrawMode::fit: {
      // Both sizes serve as divisors below.
      if (w <= 0 || h <= 0) return box;
      // Compare w/h with bw/bh without rounding.
      int dw = bw, dh = bh;
      if (static_cast<long long>(w) * bh > static_cast<long long>(h) * bw) {
        dh = static_cast<int>(static_cast<long long>(h) * bw / w);
      } else {
        dw = static_cast<int>(static_cast<long long>(w) * bh / h);
      }
      const int x = box.left + (bw - dw) / 2;
      const int y = box.top + (bh - dh) / 2;
      return RECT{x, y, x + dw, y + dh};
    }
  }
  return box;
}

}  // namespace

PictureKit::PictureKit() {
  if (!load_gdiplus()) return;
  Gdiplus::GdiplusStartupInput input;
  if (gp.GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

// Images must be gone by now: their destructor calls GDI+, which may not be used after the
// shutdown. A token of 0 means that nothing was started.
PictureKit::~PictureKit() {
  if (token_) gp.GdiplusShutdown(token_);
}

// Bytes cut off after these four still pass; whether they can be drawn shows only in
// Image::decode.
bool is_png(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\x89PNG", 4);
}

std::shared_ptr<Image> Image::decode(std::string_view bytes) {
  if (bytes.empty() || !gp.loaded) return nullptr;
  com_ptr<IStream> stream = stream_over(bytes);
  if (!stream) return nullptr;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp.GdipCreateBitmapFromStream(stream.get(), &bitmap) != Gdiplus::Ok || !bitmap) {
    return nullptr;
  }
  // Decode now, into memory of our own: the stream goes away with this function.
  UINT w = 0, h = 0;
  gp.GdipGetImageWidth(bitmap, &w);
  gp.GdipGetImageHeight(bitmap, &h);
  Gdiplus::GpBitmap* copy = nullptr;
  // Converting to 32-bit ARGB gives every image an alpha channel, so alpha_at reads all source
  // formats alike.
  Gdiplus::GpStatus status = gp.GdipCloneBitmapAreaI(0, 0, static_cast<INT>(w), static_cast<INT>(h),
                                                      PixelFormat32bppARGB, bitmap, &copy);
  gp.GdipDisposeImage(bitmap);
  // Width and height stay 0 when their queries fail, so this test covers those calls too.
  if (status != Gdiplus::Ok || !copy || w == 0 || h == 0) {
    if (copy) gp.GdipDisposeImage(copy);
    return nullptr;
  }
  // From here the Image owns the copy and disposes of it in its destructor.
  std::shared_ptr<Image> image(new Image);
  image->bitmap_ = copy;
  image->width_ = static_cast<int>(w);
  image->height_ = static_cast<int>(h);
  return image;
}

Image::~Image() {
  if (bitmap_) gp.GdipDisposeImage(static_cast<Gdiplus::GpBitmap*>(bitmap_));
}

// A position outside the image makes GDI+ report an error and gives 0, the same as a fully
// transparent pixel. Alpha is the top byte: 0x80FF0000 gives 128.
int Image::alpha_at(int x, int y) const {
  Gdiplus::ARGB argb = 0;
  if (gp.GdipBitmapGetPixel(static_cast<Gdiplus::GpBitmap*>(bitmap_), x, y, &argb) != Gdiplus::Ok) {
    return 0;
  }
  return static_cast<int>((argb >> 24) & 0xFF);
}

void Image::draw(HDC dc, const RECT& box, DrawMode mode) const {
  GraphicsOwner graphics;
  if (gp.GdipCreateFromHDC(dc, &graphics.g) != Gdiplus::Ok) return;
  gp.GdipSetInterpolationMode(graphics.g, Gdiplus::InterpolationModeHighQualityBicubic);
  gp.GdipSetPixelOffsetMode(graphics.g, Gdiplus::PixelOffsetModeHalf);
  gp.GdipSetCompositingQuality(graphics.g, Gdiplus::CompositingQualityHighQuality);
  // Mirrored edge pixels keep the borders of a stretched image from fading into its surround.
  Gdiplus::GpImageAttributes* attributes = nullptr;
  gp.GdipCreateImageAttributes(&attributes);
  if (attributes) gp.GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  const RECT r = placed_rect(box, width_, height_, mode);
  // The source is the whole image measured in pixels, so a resolution stored in the file does not
  // change the drawn size.
  gp.GdipDrawImageRectRectI(graphics.g, static_cast<Gdiplus::GpBitmap*>(bitmap_), r.left, r.top,
                             r.right - r.left, r.bottom - r.top, 0, 0, width_, height_,
                             Gdiplus::UnitPixel, attributes, nullptr, nullptr);
  if (attributes) gp.GdipDisposeImageAttributes(attributes);
}

// Without a box detach returns early, so the cached bitmap is freed by a call of its own.
PictureObject::~PictureObject() {
  detach();
  refresh_background();
}

void PictureObject::attach(HWND box) {
  if (box == box_) return;
  detach();
  if (!box) return;
  // A box has one object at most. The former one must clear its box_ too, or it would go on
  // invalidating a box it no longer paints.
  if (PictureObject* other = attached_to(box)) other->detach();
  box_ = box;
  SetPropW(box_, kAttachedProperty, this);
  redraw();
}

void PictureObject::detach() {
  if (!box_) return;
  // The window may be destroyed already, or its property may name another object; in both cases it
  // is left alone.
  if (IsWindow(box_) && GetPropW(box_, kAttachedProperty) == this) {
    RemovePropW(box_, kAttachedProperty);
    InvalidateRect(box_, nullptr, TRUE);
  }
  box_ = nullptr;
  refresh_background();
}

void PictureObject::set_image(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  redraw();
}

// Bytes that cannot be decoded give a null image, which removes the former picture and leaves the
// bare background.
void PictureObject::set_image_bytes(std::string_view bytes) { set_image(Image::decode(bytes)); }

void PictureObject::set_draw_mode(DrawMode mode) {
  mode_ = mode;
  redraw();
}

void PictureObject::refresh_background() {
  if (background_) DeleteObject(background_);
  background_ = nullptr;
  background_size_ = {};
}

void PictureObject::redraw() const {
  // No erasing is asked for, because paint covers the whole area in one copy and an erase before
  // it would flicker.
  if (box_ && IsWindow(box_)) InvalidateRect(box_, nullptr, FALSE);
}

PictureObject* PictureObject::attached_to(HWND box) {
  return box ? static_cast<PictureObject*>(GetPropW(box, kAttachedProperty)) : nullptr;
}

void PictureObject::paint(HDC dc, const RECT& client) {
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // Only a new size renews the cache by itself. Other changes behind the box, such as its moving
  // over a patterned parent, need refresh_background.
  if (!background_ || background_size_.cx != w || background_size_.cy != h) {
    refresh_background();
    // Made from dc, as a new memory context holds a monochrome bitmap and would yield another one.
    background_ = CreateCompatibleBitmap(dc, w, h);
    background_size_ = SIZE{w, h};
    HGDIOBJ old = SelectObject(memory, background_);
    RECT all{0, 0, w, h};
    // This colour remains where the parent draws nothing, or when there is no parent.
    FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (HWND parent = GetParent(box_)) {
      // The parent paints itself as if the box were not there, shifted so that the part
      // behind the box lands at the memory bitmap's origin.
      POINT origin{0, 0};
      // A box at 30,40 in its parent gives the origin 30,40; the viewport moves to -30,-40 and the
      // parent's point 30,40 lands at 0,0.
      MapWindowPoints(box_, parent, &origin, 1);
      POINT before;
      SetViewportOrgEx(memory, -origin.x, -origin.y, &before);
      SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                   PRF_CLIENT | PRF_ERASEBKGND);
      SetViewportOrgEx(memory, before.x, before.y, nullptr);
    }
    // A bitmap can be selected into one device context at a time, and background_dc takes this one
    // below.
    SelectObject(memory, old);
  }
  // Compose in a second bitmap so the cache stays the bare background.
  HBITMAP frame = CreateCompatibleBitmap(dc, w, h);
  HDC background_dc = CreateCompatibleDC(dc);
  HGDIOBJ old_frame = SelectObject(memory, frame);
  HGDIOBJ old_background = SelectObject(background_dc, background_);
  BitBlt(memory, 0, 0, w, h, background_dc, 0, 0, SRCCOPY);
  if (image_) image_->draw(memory, RECT{0, 0, w, h}, mode_);
  BitBlt(dc, client.left, client.top, w, h, memory, 0, 0, SRCCOPY);
  // The old bitmaps go back first, since a bitmap still selected into a context cannot be deleted.
  SelectObject(background_dc, old_background);
  SelectObject(memory, old_frame);
  DeleteDC(background_dc);
  DeleteObject(frame);
  DeleteDC(memory);
}

// Not make_shared: built without RTTI, it links the runtime's type_info comparison and with it
// the exception machinery, tens of KB the stub never uses.
void make_picture_objects(SetupState& state) {
  for (auto& object : state.picture_objects) object.reset(new PictureObject);
  state.uninstall_object.reset(new PictureObject);
}

}  // namespace qvx
