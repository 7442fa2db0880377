// How the package builder's modules report failure: a result that carries a message for the
// user. Messages are UTF-8 (the terminal's text); a GBK text from a configuration file goes in
// through shown().
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/text_convert.h"

namespace qvx::mksetup {

struct Error {
  std::string message;
};

template <typename T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// A GBK text (a literal of this program or a configuration value) as the terminal shows it.
inline std::string shown(std::string_view gbk) { return gbk_to_utf8(gbk); }

// How the configuration's text files are written by the packager.
enum class Encoding { utf8, gbk };

}  // namespace qvx::mksetup
