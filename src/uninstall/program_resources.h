// Resources of another program file: the uninstaller's icon, version and data.
#pragma once

#include <string_view>

#include "core/text.h"
#include "core/version_resource.h"

namespace qvx {

enum class IconResult { replaced = 1, no_icon = 0, failed = 255 };

// Replaces the icon group (and icons 1..n) of target with the icon file's images. An empty or
// missing icon file gives no_icon; a file whose header or entries do not fit inside it is
// rejected (failed) before anything is handed to the resource update.
IconResult replace_icon_group(std::string_view icon_file, std::string_view target,
                              std::string_view group_name, unsigned short language);

// Adds (or replaces) a resource of a named type and integer id, language 0.
[[nodiscard]] bool add_data_resource(std::string_view target, std::string_view bytes,
                                     std::string_view type_name, unsigned short id);

// Stores the compiled version resource (RT_VERSION 1, language 2052) into target. Bytes behind
// the program image that a resource update would drop are put back afterwards.
void write_version_resource(std::string_view target, const VersionTexts& texts);

}  // namespace qvx
