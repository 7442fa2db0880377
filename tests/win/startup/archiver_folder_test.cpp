// The archiver DLL's folder between two setups started side by side: a run's DLL, written and
// not loaded yet, survives another run's start; the folders of runs that ended do not.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/setup_state.h"
#include "platform/files.h"
#include "platform/private_folder.h"
#include "access_lists.h"
#include "probe.h"
#include "startup/archiver_client.h"

namespace qvx {
namespace {

using test::Probe;
using test::ScratchDir;

Text folder_of(const Text& path) { return path.substr(0, rfind_char(path, '\\')); }

TEST(ArchiverFolder, ARunningSetupsDllSurvivesAnotherStartAndEndedRunsAreSwept) {
  // This process is a setup that has written its DLL and not loaded it yet (in test mode that
  // lasts until the first extraction, the whole wizard).
  SetupState s;
  prepare_archiver_dll(s);
  const Text own = archiver_dll_path();
  ASSERT_FALSE(own.empty());
  if (test::access_lists_are_kept()) {
    EXPECT_TRUE(has_private_access_list(folder_of(own)));
  }

  // Another setup starts: it sweeps the temporary folder.
  ScratchDir dir("qvx_archiver_side_by_side");
  Probe other(dir, "");
  const Text first_probe_dll = other.run("")["archiver_dll"];
  ASSERT_FALSE(first_probe_dll.empty());
  EXPECT_NE(first_probe_dll, own);

  ASSERT_TRUE(file_exists(own)) << "another start deleted the DLL of a running setup";
  // It still loads: an archive that does not exist fails in the archiver, not before it.
  EXPECT_FALSE(extract_archive(s, dir / "none.7z", dir / "out", "", nullptr, "", ""));
  EXPECT_NE(archiver_last_error(), -1) << "the archiver DLL could not be loaded";

  // The first probe has ended; the next start removes its folder, and never this run's.
  EXPECT_TRUE(directory_exists(folder_of(first_probe_dll)));
  const Text second_probe_dll = other.run("")["archiver_dll"];
  EXPECT_FALSE(directory_exists(folder_of(first_probe_dll)));
  EXPECT_TRUE(file_exists(own));
  // Nothing of the probes is left for the next test run to find.
  sweep_private_folders(temp_dir(), "qvx-7z-");
  EXPECT_FALSE(directory_exists(folder_of(second_probe_dll)));
}

}  // namespace
}  // namespace qvx
