// What the installation shows in the window that runs it. The wizard sets it when it is
// created; an empty entry shows nothing.
#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace qvx {

struct InstallView {
  std::function<std::array<int, 3>()> component_choices;  // desktop, start-menu group, quick launch
  std::function<void(int percent)> set_progress;          // the installing page's progress bar
  std::function<void()> show_end;                         // the end-of-installation captions
  std::function<void(std::string_view reason)> show_failure;  // the payload did not install
  std::function<void(std::string_view reason)> show_uninstaller_failure;  // uninst.exe, uninst.ini or
                                                                          // the product key was not written
};

void set_install_view(InstallView view);
const InstallView& install_view();

}  // namespace qvx
