// Template pages: page bodies in the wizard's style that a host fills with its own controls,
// and the description of the wizard's own pages that a host restyles.
#include <windows.h>

#include "platform/picture.h"
#include "resources/wizard_layout.h"
#include "startup/config.h"
#include "core/config_names.h"
#include "wizard/wizard.h"

namespace qvx {
namespace {

// A page body covers the whole page container, whatever its size at the time.
constexpr Place kBodyPlace{0, 0, 999, 999};
constexpr Place kHeaderPlace{0, 0, 501, 53};
constexpr Place kTitlePlace{15, 5, 90, 23};
constexpr Place kSubtitlePlace{16, 23, 347, 24};
constexpr Place kPicturePlace{363, 0, 134, 53};
constexpr Place kCopyrightPlace{12, 280, 476, 19};
// Both title and subtitle: a body without header and company line.
constexpr std::string_view kBareBody = "NO";
// The picture object the wizard lends to template pages (object 7).
constexpr std::size_t kTemplatePictureObject = 6;

constexpr std::string_view kPageFrames[kPageCount] = {
    wizard::kWelcomeFrame,    wizard::kLicenceFrame,    wizard::kComponentsFrame,
    wizard::kFolderFrame,     wizard::kInstallingFrame, wizard::kFinishedFrame,
};

BOOL CALLBACK collect_child(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<WindowHandle>*>(lp)->push_back(reinterpret_cast<WindowHandle>(hwnd));
  return TRUE;
}

}  // namespace

HWND Wizard::build_template_page(std::string_view title, std::string_view subtitle) {
  Form& f = form_;
  const int spare = f.find(wizard::kSpareFrame);
  const int container = f.find(wizard::kPages);
  // Frames are copied bare: the body and the header get their own copies of the spare controls.
  Control body = f.copy(spare, container, -1, false);
  Control header = f.copy(spare, body.id(), -1, false);
  if (!body.exists() || !header.exists()) return nullptr;
  body.set_place(kBodyPlace);
  body.set_white(false);
  header.set_place(kHeaderPlace);

  Control title_copy = f.copy(f.find(wizard::kSpareTitle), header.id());
  Control subtitle_copy = f.copy(f.find(wizard::kSpareSubtitle), header.id());
  title_copy.set_place(kTitlePlace);
  subtitle_copy.set_place(kSubtitlePlace);
  // The title's box reaches into the subtitle's first line: the subtitle lies above it, as in
  // the wizard's own headers.
  SetWindowPos(subtitle_copy.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  const Bytes header_image = read_config_file(state_, config_names::kHeaderImage);
  const Control spare_picture = f[wizard::kSparePicture];
  spare_picture.set_picture(header_image);
  Control picture = f.copy(spare_picture.id(), header.id());
  picture.set_place(kPicturePlace);

  const Control spare_copyright = f[wizard::kSpareCopyright];
  spare_copyright.set_text(read_data_ini_value(state_, config_names::kCompanyName));
  Control copyright = f.copy(spare_copyright.id(), body.id());
  copyright.set_place(kCopyrightPlace);
  copyright.set_text(f[wizard::kCopyrightFolder].text());

  title_copy.set_text(title);
  subtitle_copy.set_text(subtitle);

  // A PNG header keeps its alpha through the picture object; any other picture is the box's
  // ordinary picture, which an object without an image would paint over.
  if (is_png(header_image)) {
    PictureObject& object = *state_.picture_objects[kTemplatePictureObject];
    object.attach(picture.hwnd());
    object.set_image_bytes(header_image);
    object.set_draw_mode(DrawMode::stretch);
  }

  const bool bare = title == kBareBody && subtitle == kBareBody;
  for (const Control& c : {body, header, title_copy, subtitle_copy, picture, copyright}) c.set_visible(true);
  if (bare) {
    for (const Control& c : {header, title_copy, subtitle_copy, picture, copyright}) c.set_visible(false);
  }
  return body.hwnd();
}

TemplatePagesRecord* Wizard::fill_template_pages() {
  for (std::size_t page = 0; page < kPageCount; ++page) {
    const HWND frame = form_[kPageFrames[page]].hwnd();
    EnumChildWindows(frame, collect_child, reinterpret_cast<LPARAM>(&state_.child_windows));
    HostList<std::uintptr_t>& children = state_.template_page_children[page];
    children.assign(state_.child_windows);
    state_.child_windows.clear();
    state_.template_pages[page] = TemplatePage{reinterpret_cast<std::uintptr_t>(frame), *children.cell_address()};
  }
  state_.template_config_dir = state_.config_dir;
  state_.template_pages_record.config_dir = *state_.template_config_dir.cell_address();
  return &state_.template_pages_record;
}

}  // namespace qvx
