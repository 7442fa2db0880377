// Deleting a path that came from outside input (uninst.ini, a folder's listing) only where it
// belongs: the path is made canonical the way the system itself reads it, checked against its
// allowed folder on a part boundary, and a link is removed as a link, never followed.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// The canonical long form of a drive path as the system resolves it: the lexical rules of
// canonical_drive_path (device, stream and UNC forms refused), then the system's full path
// (GetFullPathNameW), then every existing part under its long name (an 8.3 short name such as
// PROGRA~1 expanded, unless GBK cannot hold the long name). Empty when refused.
Text system_canonical_path(std::string_view path);

enum class ContainedDelete {
  deleted,  // the file or link is gone
  missing,  // there was nothing to delete
  refused,  // outside root, not a drive path, behind a link, or a real directory
  failed,   // it lies inside but the system would not delete it (in use, access denied)
};

// Deletes the file at `path` when its canonical form lies strictly inside `root` (already
// canonical, see system_canonical_path) and no folder between root and it is a link (a
// junction or symbolic link in between would lead the deletion elsewhere). A file's read-only,
// hidden and system attributes are reset first; a link (file or directory) is removed as a link
// with its attributes untouched. A real directory is refused: folders go only when empty, in
// the final sweep. On `failed`, the system's error code is in *error when error is not null.
ContainedDelete delete_contained_file(std::string_view path, std::string_view root, unsigned long* error = nullptr);

}  // namespace qvx
