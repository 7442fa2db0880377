// `mksetup preview`: every page of the wizard as a picture, made on Linux. The package is built
// into a temporary folder and run under Wine on a private X display (Xvfb) with a private Wine
// prefix; wizard_driver walks it page by page and each page is saved as a PNG at 96 and 144 DPI,
// with an index.html showing them in order.
#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace qvx::mksetup {

struct PreviewOptions {
  std::string config_dir;
  std::string payload_dir;
  std::string out_dir;
  std::optional<std::string> stub;              // default: the win64 tree's setup-stub.exe
  std::optional<std::string> driver;            // default: the win64 tree's wizard_driver.exe
  std::optional<std::string> payload_password;  // UTF-8; also typed into the password box
  Encoding encoding = Encoding::utf8;
  std::string dpis = "96 144";
};

// `self` is the path of the running mksetup, near which the stub, the driver and the page-walk
// script are looked for. Fails with a message naming every missing tool.
Result<> preview(const PreviewOptions& options, const std::string& self);

}  // namespace qvx::mksetup
