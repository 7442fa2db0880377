// The archiver DLL: written out of the stub's resources at start-up, loaded by its full path
// only, and driven through its command text.
#pragma once

#include <vector>

#include "core/archiver_command.h"
#include "core/setup_state.h"

namespace qvx {

// Called with each file name and percentage the archiver reports, and with "" and 100 at the end.
using ProgressRoutine = void (*)(SetupState& s, const Text& file, int percent);

// Writes the embedded 7-zip32.dll into a fresh directory of its own under the temporary
// directory (never a shared, predictable path another process could replace it at). Directories
// left by earlier runs are removed when nothing uses them any more.
void prepare_archiver_dll(SetupState& s);

// The archiver DLL's path once prepared; empty before or when writing it failed.
const Text& archiver_dll_path();

// Extracts the archive into output_dir (created first) with paths, overwriting, with the password
// and the comma-separated include or exclude list. True when the archiver reported success.
// archiver_last_error() then tells what went wrong.
bool extract_archive(SetupState& s, const Text& archive, const Text& output_dir,
                     const Text& password, ProgressRoutine routine, const Text& include_list,
                     const Text& exclude_list);

// The archiver's return value of the last extraction (0 = success); -1 when the DLL could not
// be loaded at all.
int archiver_last_error();

// The files the last extraction could not write (disk full, in use, damaged data), in order.
const std::vector<ArchiverFailure>& archiver_failed_files();

// Directory path creation by drive path, level by level.
bool create_directory_path(const Text& path);

}  // namespace qvx
