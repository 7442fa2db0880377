// Progress lines that wait for the next flush: they arrive in one batch, in the order they were
// made, before any line sent directly after them.
#include <gtest/gtest.h>

#include "install/progress.h"

namespace qvx {
namespace {

class ProgressLines : public ::testing::Test {
 protected:
  void SetUp() override {
    set_progress_line_sink([this](std::string_view line) { seen.push_back("line " + std::string(line)); });
  }
  void TearDown() override {
    flush_progress_lines();
    set_progress_line_sink(nullptr);
    set_progress_lines_sink(nullptr);
  }
  void take_batches() {
    set_progress_lines_sink([this](const std::vector<std::string>& lines) {
      std::string batch = "batch";
      for (const auto& l : lines) batch += " " + l;
      seen.push_back(batch);
    });
  }
  std::vector<std::string> seen;
};

TEST_F(ProgressLines, QueuedLinesArriveTogetherAtTheFlush) {
  take_batches();
  queue_progress_line("a");
  queue_progress_line("b");
  queue_progress_line("c");
  EXPECT_TRUE(seen.empty());
  flush_progress_lines();
  flush_progress_lines();  // nothing queued: nothing sent
  EXPECT_EQ(seen, (std::vector<std::string>{"batch a b c"}));
}

TEST_F(ProgressLines, ADirectLineComesAfterTheQueuedOnes) {
  take_batches();
  queue_progress_line("a");
  progress_line("direct");
  EXPECT_EQ(seen, (std::vector<std::string>{"batch a", "line direct"}));
}

TEST_F(ProgressLines, WithoutABatchSinkEachLineGoesToTheLineSink) {
  queue_progress_line("a");
  queue_progress_line("b");
  flush_progress_lines();
  EXPECT_EQ(seen, (std::vector<std::string>{"line a", "line b"}));
}

}  // namespace
}  // namespace qvx
