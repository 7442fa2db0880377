// A scratch directory under the temporary directory, removed again at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include "platform/files.h"

namespace qvx::test {

class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name) : path_(temp_dir() + Text(name)) {
    remove_tree(path_);
    EXPECT_TRUE(create_directory(path_)) << path_;
  }
  ~ScratchDir() { remove_tree(path_); }
  const Text& path() const { return path_; }
  Text operator/(std::string_view name) const { return path_ + "\\" + Text(name); }

 private:
  Text path_;
};

}  // namespace qvx::test
