// Deleting inside a folder on a real volume: the system's own forms of a path (short names,
// "..", trailing dots) resolve to the file they name, and links are removed, never followed.
#include "platform/contained_delete.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text_convert.h"
#include "test_dirs.h"

namespace qvx {
namespace {

// Exercises path canonicalisation and contained deletion on scratch folders, first with other
// spellings of real paths, then with a directory link leading outside. In both tests the scratch
// folder's canonical form is the root that deletes are judged against. Where the system gives no
// short name, short_name returns the path unchanged, so those checks run on the long form.
Text short_name(const Text& path) {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetShortPathNameW(widen(path).c_str(), buf, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH ? narrow(buf) : path;
}

TEST(ContainedDelete, SystemFormsResolveToTheFileTheyName) {
  test::ScratchDir dir("删除_很长的安装目录名称");
  const Text root = system_canonical_path(dir.path());
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(system_canonical_path(short_name(dir.path())), root);
  // Nothing named x exists here: the ".." cancels it, and the trailing backslash goes too.
  EXPECT_EQ(system_canonical_path(dir.path() + "\\.\\x\\..\\"), root);
  EXPECT_EQ(system_canonical_path(dir.path() + ". "), root);
  for (const char* refused : {"", "relative", "\\\\?\\C:\\Windows", "\\\\.\\C:", "\\\\server\\share", "C:\\x\\NUL",
                              "C:\\x\\a.txt:stream"}) {
    EXPECT_EQ(system_canonical_path(refused), "") << refused;
  }

  ASSERT_TRUE(write_file(dir / "很长的文件名称甲乙丙.txt", "x"));
  // Windows refuses to delete a read-only file, so the next check also covers clearing that
  // attribute.
  ASSERT_TRUE(SetFileAttributesW(widen(dir / "很长的文件名称甲乙丙.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(delete_contained_file(short_name(dir / "很长的文件名称甲乙丙.txt"), root), ContainedDelete::deleted);
  EXPECT_FALSE(file_exists(dir / "很长的文件名称甲乙丙.txt"));
  EXPECT_EQ(delete_contained_file(dir / "很长的文件名称甲乙丙.txt", root), ContainedDelete::missing);

  ASSERT_TRUE(create_directory(dir / "子目录"));
  EXPECT_EQ(delete_contained_file(dir / "子目录", root), ContainedDelete::refused);  // folders go in the sweep
  EXPECT_TRUE(directory_exists(dir / "子目录"));
  EXPECT_EQ(delete_contained_file(dir.path(), root), ContainedDelete::refused);
  // The spelling begins with the scratch folder's own path, but ".." climbs to its parent, so
  // comparing leading text would not be enough.
  EXPECT_EQ(delete_contained_file(dir / "..\\删除_很长的安装目录名称", root), ContainedDelete::refused);
}

TEST(ContainedDelete, ALinkIsRemovedAsALinkAndNeverWalkedThrough) {
  test::ScratchDir dir("删除_链接目录");
  test::ScratchDir other("删除_链接目标");
  ASSERT_TRUE(write_file(other / "目标.txt", "keep"));
  const Text root = system_canonical_path(dir.path());
  if (!CreateSymbolicLinkW(widen(dir / "链接").c_str(), widen(other.path()).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY)) {
    GTEST_SKIP() << "this system made no folder link (" << GetLastError() << ")";
  }
  const DWORD a = GetFileAttributesW(widen(dir / "链接").c_str());
  // Unless the link can be walked, the refusal below would prove nothing.
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !file_exists(dir / "链接\\目标.txt")) {
    GTEST_SKIP() << "this system made a folder link it cannot walk or does not report as one";
  }
  EXPECT_EQ(delete_contained_file(dir / "链接\\目标.txt", root), ContainedDelete::refused);
  EXPECT_EQ(delete_contained_file(dir / "链接", root), ContainedDelete::deleted);
  // This call reads the link itself, not its target, so failure means the link is gone.
  EXPECT_EQ(GetFileAttributesW(widen(dir / "链接").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(read_file(other / "目标.txt"), "keep");
}

}  // namespace
}  // namespace qvx
