// `mksetup init`: a starter configuration for a new product, commented, in UTF-8, that
// `mksetup check` passes and that builds into a package as it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace qvx::mksetup {

struct InitOptions {
  std::string dir;                          // the project folder; config/ is made inside it
  std::optional<std::string> name;          // the product name (UTF-8)
  std::optional<std::string> payload_dir;   // to guess the main program from
};

struct InitReport {
  std::string config_dir;
  std::string main_program;  // empty when none was found
  std::vector<std::string> written;
};

// Writes DIR/config/ (data.ini with the licence text, variable.ini, the welcome and header
// pictures), DIR/licence.txt and DIR/registry.txt, the sources of the licence record and of
// QVXREG.db. Refuses to write over an existing configuration.
Result<InitReport> init_configuration(const InitOptions& options);

// The payload's main program as a guess: a program at the top of the payload, the one named
// like the product when there are several, never an installer or uninstaller of its own.
std::string guess_main_program(const std::string& payload_dir, const std::string& product);

}  // namespace qvx::mksetup
