// The callback window: a hidden child of the wizard whose title carries the address of the
// query function, so that a host finds the function by the window and calls it directly.
#include <windows.h>

#include "platform/text_convert.h"
#include "qvx_host.h"
#include "resources/wizard_layout.h"
#include "wizard/wizard.h"

namespace qvx {
namespace {

inline constexpr std::string_view kCallbackTitlePrefix = "备用的传递消息I_";

// The query function as hosts call it: three word-sized arguments, removed by the callee on i686.
std::intptr_t WINAPI wizard_query(std::intptr_t code, std::intptr_t parameter, std::intptr_t /*reserved*/) {
  Wizard* wizard = running_wizard();
  return wizard ? wizard->query(code, parameter) : 0;
}
static_assert(std::is_same_v<decltype(&wizard_query), qvx_query_fn>);

// The picture box of each page, in page order.
constexpr std::string_view kPagePictures[kPageCount] = {
    wizard::kWelcomePicture, wizard::kLicencePicture,    wizard::kComponentsPicture,
    wizard::kFolderPicture,  wizard::kInstallingPicture, wizard::kFinishedPicture,
};

}  // namespace

void Wizard::make_callback_window() {
  const Text title = Text(kCallbackTitlePrefix) + dec(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&wizard_query)));
  CreateWindowExW(WS_EX_TRANSPARENT, L"Static", widen(title).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, -999,
                  -999, 0, 0, window(), nullptr, GetModuleHandleW(nullptr), nullptr);
}

std::intptr_t Wizard::query(std::intptr_t code, std::intptr_t parameter) {
  auto handle = [](const Control& c) { return reinterpret_cast<std::intptr_t>(c.hwnd()); };
  switch (code) {
    case QVX_QUERY_PAGE_PICTURE:
      for (std::size_t page = 0; page < kPageCount; ++page) {
        if (state_.page_table[page].tab_position == parameter) return handle(form_[kPagePictures[page]]);
      }
      return 0;
    case QVX_QUERY_BUTTON:
      switch (parameter) {
        case QVX_BUTTON_BACK:
          return handle(form_[wizard::kBackButton]);
        case QVX_BUTTON_NEXT:
          return handle(form_[wizard::kNextButton]);
        case QVX_BUTTON_CANCEL:
          return handle(form_[wizard::kCancelButton]);
        default:
          return 0;
      }
    case QVX_QUERY_DRAG_ANYWHERE:
      form_.set_drag_anywhere(parameter == 1);
      return 0;
    case QVX_QUERY_SET_VISIBLE:
      state_.wizard_visible = parameter == 1 ? 1 : 0;
      return 0;
    case QVX_QUERY_FINISH_OPTIONS:
      return reinterpret_cast<std::intptr_t>(state_.finish_option_list.cell_address());
    default:
      return 0;
  }
}

}  // namespace qvx
