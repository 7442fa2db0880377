// The quiet copy parks the first start's uninst.exe while it uninstalls: the file comes back
// unless the uninstall removed the installation with it.
#include "uninstall/uninstaller_start.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "test_dirs.h"

namespace qvx {
namespace {

TEST(UninstallerStart, TheFirstStartsFileIsPutBackUnlessTheUninstallRemovedIt) {
  test::ScratchDir dir("卸载_首次启动");
  test::ScratchDir temp("卸载_停放处");
  const Text exe = dir / "uninst.exe", parked = temp / "uninst.exe.old";
  struct Case {
    const char* what;
    UninstallOutcome outcome;
    bool listed;  // uninst.exe among the files to delete (not kept by a skip list)
    bool back;
  };
  const Case cases[] = {
      {"a host vetoed", UninstallOutcome::vetoed, true, true},
      {"the record was refused", UninstallOutcome::refused, true, true},
      {"a skip list kept uninst.exe", UninstallOutcome::done, false, true},
      {"the installation was removed", UninstallOutcome::done, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(exe, "uninstaller")) << c.what;
    delete_file(parked);
    SetupState s;
    if (c.listed) s.uninstall_file_list = {dir / "a.txt", exe};
    bool moved_during = false;
    const UninstallOutcome outcome = uninstall_with_first_start_parked(s, exe, parked, [&] {
      moved_during = !file_exists(exe) && file_exists(parked);
      return c.outcome;
    });
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_TRUE(moved_during) << c.what;
    EXPECT_EQ(file_exists(exe), c.back) << c.what;
    if (c.back) {
      EXPECT_EQ(read_file(exe), "uninstaller") << c.what;
    }
  }
}

}  // namespace
}  // namespace qvx
