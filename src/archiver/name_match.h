// Name patterns as 7-Zip applies them to entry paths: the whole path, letters compared without
// case, "/" and "\" alike, "*" and "?" within one path part; a pattern that matches a leading part
// of a path (a directory) covers everything below it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx::arc {

bool name_matches(std::u16string_view pattern, std::u16string_view path);

// Selected: matched by an include (everything when there are none) and by no exclude.
bool name_selected(const std::vector<std::u16string>& includes, const std::vector<std::u16string>& excludes,
                   std::u16string_view path);

}  // namespace qvx::arc
