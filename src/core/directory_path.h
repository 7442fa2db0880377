#pragma once

#include <functional>
#include <string_view>

#include "core/text.h"

namespace qvx {

// Creates a drive path level by level ("C:\A\B" creates C:\A, then C:\A\B). False, creating
// nothing, for fewer than two parts or a first part that is not a drive such as "C:"; false,
// keeping what was made so far, at an empty, "." or ".." part (so a trailing backslash gives
// false after every directory in front of it) or when a creation fails.
bool create_directory_path(std::string_view path,
                           const std::function<bool(const Text&)>& directory_exists,
                           const std::function<bool(const Text&)>& create_directory);

}  // namespace qvx
