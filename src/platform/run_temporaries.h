// What this run put into the temporary folder: the configuration folder, the payload copy, and
// whatever else a part of the program makes there. Each is remembered when it is made and
// removed when the run ends, however it ends (installed, cancelled, refused, failed, another
// setup running): end_process and the end of the message loop remove what is left.
#pragma once

#include <string_view>

#include "core/text.h"

namespace qvx {

// Remembers a file or a directory (removed with its content) that this run made.
void remember_temporary(std::string_view path);

// Removes one remembered piece now and forgets it. A path that was never remembered is left
// alone: only what this run made is ever removed.
void remove_temporary(std::string_view path);

// Removes everything remembered, newest first. A file still in use (the archiver holding the
// payload copy when the run is cancelled during the extraction) is removed at the next start
// of Windows instead.
void remove_run_temporaries();

// Whether path may be removed as a temporary of this run: after canonicalising (full path, "."
// and ".." resolved) it lies strictly inside the temporary folder on a component boundary, and
// it is neither the running program nor a folder that holds it.
bool removable_temporary(std::string_view path);

}  // namespace qvx
