// The private working folders: their access list, their owner lock and the sweep, and files
// held from their write to their load.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/private_folder.h"
#include "platform/text_convert.h"
#include "access_lists.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using test::ScratchDir;

TEST(PrivateFolder, IsFreshProtectedAndLocked) {
  ScratchDir parent("qvx_private_parent");
  const Text a = make_private_folder(parent.path() + "\\", "work-");
  const Text b = make_private_folder(parent.path() + "\\", "work-");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(parent.path() + "\\work-")) << a;
  // Nobody deletes the lock while this run holds it.
  EXPECT_FALSE(DeleteFileW(widen(a + "\\" + Text(kOwnerLockName)).c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (!test::access_lists_are_kept()) GTEST_SKIP() << "this Windows does not keep access lists (Wine)";
  EXPECT_TRUE(has_private_access_list(a)) << a;
  // The parent (an ordinary folder, like the temporary one) is not private: the check can fail.
  EXPECT_FALSE(has_private_access_list(parent.path()));
}

TEST(PrivateFolder, SweepRemovesOnlyFoldersWhoseOwnerEnded) {
  ScratchDir parent("qvx_private_sweep");
  const Text base = parent.path() + "\\";
  // A running setup's folder with a DLL written and not loaded yet.
  const Text running = make_private_folder(base, "qvx-7z-");
  ASSERT_FALSE(running.empty());
  const Bytes image = read_file(exe_dir() + "\\qvx_notice_test.dll");
  ASSERT_FALSE(image.empty());
  ASSERT_TRUE(write_file(running + "\\7-zip32.dll", image));
  // A folder whose owner ended: its lock is there and nobody holds it.
  const Text ended = base + "qvx-7z-ended.tmp";
  ASSERT_TRUE(create_directory(ended));
  ASSERT_TRUE(write_file(ended + "\\" + Text(kOwnerLockName), ""));
  ASSERT_TRUE(write_file(ended + "\\7-zip32.dll", image));
  // A folder from before owner locks; and one of another name, which the sweep does not touch.
  const Text unlocked = base + "qvx-7z-old.tmp";
  ASSERT_TRUE(create_directory(unlocked));
  ASSERT_TRUE(write_file(unlocked + "\\7-zip32.dll", image));
  const Text other = base + "other.tmp";
  ASSERT_TRUE(create_directory(other));

  sweep_private_folders(base, "qvx-7z-");

  EXPECT_TRUE(file_exists(running + "\\7-zip32.dll"));
  EXPECT_FALSE(directory_exists(ended));
  EXPECT_FALSE(directory_exists(unlocked));
  EXPECT_TRUE(directory_exists(other));
  // The survivor still loads.
  HMODULE m = LoadLibraryExW(widen(running + "\\7-zip32.dll").c_str(), nullptr, 0);
  EXPECT_NE(m, nullptr);
  if (m) FreeLibrary(m);
}

// The package DLLs' folders lie in a container that runs share: the end of a run takes its own
// folders, and the container only when nothing else is left in it.
TEST(PrivateFolder, TheEndOfARunTakesItsFoldersAndAContainerLeftEmpty) {
  ScratchDir parent("qvx_private_end");
  const Text shared = parent / "shared";
  const Text alone = parent / "alone";
  for (const Text& container : {shared, alone}) {
    ASSERT_TRUE(create_directory(container));
    remove_at_end_when_empty(container);
  }
  ASSERT_TRUE(create_directory(shared + "\\another-run"));
  const Text mine_shared = make_private_folder(shared + "\\", "");
  const Text mine_alone = make_private_folder(alone + "\\", "");
  ASSERT_FALSE(mine_shared.empty());
  ASSERT_FALSE(mine_alone.empty());
  ASSERT_TRUE(write_file(mine_alone + "\\package.dll", "not loaded"));

  remove_own_private_folders();

  EXPECT_FALSE(directory_exists(mine_shared));
  EXPECT_FALSE(directory_exists(alone));
  EXPECT_TRUE(directory_exists(shared + "\\another-run"));
}

TEST(PrivateFolder, AHeldFileIsCheckedLoadableAndCannotBeSwapped) {
  ScratchDir parent("qvx_private_held");
  const Text folder = make_private_folder(parent.path() + "\\", "");
  ASSERT_FALSE(folder.empty());
  const Bytes image = read_file(exe_dir() + "\\qvx_notice_test.dll");
  ASSERT_FALSE(image.empty());
  const Text path = folder + "\\a.dll";
  unique_file held = write_and_hold(path, image);
  ASSERT_TRUE(held);
  // While held, nobody writes, renames or deletes it...
  const std::wstring wide = widen(path);
  unique_file writer(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer);
  EXPECT_FALSE(DeleteFileW(wide.c_str()));
  EXPECT_FALSE(MoveFileW(wide.c_str(), (wide + L".moved").c_str()));
  // ...and it loads.
  HMODULE m = LoadLibraryExW(wide.c_str(), nullptr, 0);
  EXPECT_NE(m, nullptr);
  if (m) FreeLibrary(m);
  held.reset();

  // A file another program holds open for writing cannot be taken for checked.
  const Text busy = folder + "\\busy.dll";
  ASSERT_TRUE(write_file(busy, "x"));
  unique_file other(CreateFileW(widen(busy).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(other);
  EXPECT_FALSE(write_and_hold(busy, image));
}

}  // namespace
}  // namespace qvx
