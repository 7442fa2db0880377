/*
 * Runs create_directory_path against a disk held in memory, so no real directory is touched.
 * Disk::run passes in one callback that looks a path up and one that creates it, and the tests
 * check both the result and the order of creations.
 */
#include "core/directory_path.h"

#include <gtest/gtest.h>

#include <set>

namespace qvx {
namespace {

struct Disk {
  std::set<Text> dirs;
  std::vector<Text> created;
  std::set<Text> refuse;
  bool run(std::string_view path) {
    return create_directory_path(
        path, [&](const Text& d) { return dirs.count(d) > 0; },
        [&](const Text& d) {
          if (refuse.count(d)) return false;
          dirs.insert(d);
          created.push_back(d);
          return true;
        });
  }
};

TEST(DirectoryPath, CreationCases) {
  using List = std::vector<Text>;
  struct Case { const char* path; bool ok; List created; };
  // A failure leaves the levels already made: the path with .. returns false after creating C:\A.
  const Case cases[] = {
      {"C:\\A\\B", true, {"C:\\A", "C:\\A\\B"}},
      {"C:\\A\\..\\B", false, {"C:\\A"}},
      {"C:\\A\\B\\", false, {"C:\\A", "C:\\A\\B"}},
      {"\\\\host\\files\\x", false, {}},
      {"A\\B", false, {}},
      {"C:", false, {}},
      {"C:\\安装\\程序", true, {"C:\\安装", "C:\\安装\\程序"}},
  };
  for (const auto& c : cases) {
    Disk d;
    EXPECT_EQ(d.run(c.path), c.ok) << c.path;
    EXPECT_EQ(d.created, c.created) << c.path;
  }
}

TEST(DirectoryPath, ExistingDirectoriesAndFailures) {
  Disk d;
  d.dirs = {"C:\\A", "C:\\A\\B"};
  EXPECT_TRUE(d.run("C:\\A\\B"));
  EXPECT_TRUE(d.created.empty());
  d.refuse = {"C:\\A\\B\\C"};
  EXPECT_FALSE(d.run("C:\\A\\B\\C\\D"));
  // D itself is not refused, so an empty list shows that the walk stopped at C.
  EXPECT_TRUE(d.created.empty());
}

}  // namespace
}  // namespace qvx
