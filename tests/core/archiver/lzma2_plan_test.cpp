// How many threads an LZMA2 stream gets and the largest block they take, from the stream, the
// memory left in the budget and the processors.
#include <gtest/gtest.h>

#include "archiver/source.h"

namespace qvx::arc::test {
namespace {

constexpr std::uint64_t kMiB = 1u << 20;

struct PlanCase {
  const char* name;
  unsigned asked;
  std::uint64_t dictionary, size, memory_left;
  unsigned processors;
  Lzma2Plan expected;
};

TEST(Lzma2Plan, ThreadsFollowTheProcessorsTheStreamAndTheBudget) {
  const PlanCase cases[] = {
      // A 64-bit process: blocks of 7-Zip's size (four times the dictionary) on every processor.
      {"64-bit, two processors", 0, 32 * kMiB, 256 * kMiB, 4096 * kMiB, 2, {2, 128 * kMiB}},
      {"64-bit, eight processors: at most four", 0, 32 * kMiB, 1024 * kMiB, 4096 * kMiB, 8, {4, 128 * kMiB}},
      // A 32-bit process (a 1 GiB budget, a little of it in use) cannot hold two threads of
      // 128 MiB blocks; the dictionary-sized blocks of an installer's payload still go parallel.
      {"32-bit, level 5", 0, 32 * kMiB, 256 * kMiB, 1023 * kMiB, 2, {2, 32 * kMiB}},
      {"32-bit, four processors", 0, 32 * kMiB, 256 * kMiB, 1023 * kMiB, 4, {4, 32 * kMiB}},
      {"32-bit, a 256 MiB dictionary", 0, 256 * kMiB, 1024 * kMiB, 1023 * kMiB, 2, {1, 256 * kMiB}},
      {"small dictionary: 16 MiB blocks at least", 0, 1 * kMiB, 64 * kMiB, 4096 * kMiB, 2, {2, 16 * kMiB}},
      {"one processor", 0, 32 * kMiB, 256 * kMiB, 4096 * kMiB, 1, {1, 128 * kMiB}},
      {"no larger than its dictionary: one block", 0, 32 * kMiB, 32 * kMiB, 4096 * kMiB, 2, {1, 128 * kMiB}},
      {"the budget nearly spent", 0, 32 * kMiB, 256 * kMiB, 100 * kMiB, 2, {1, 128 * kMiB}},
      {"threads asked for", 3, 32 * kMiB, 1 * kMiB, 10 * kMiB, 1, {3, 128 * kMiB}},
      {"one thread asked for", 1, 32 * kMiB, 256 * kMiB, 4096 * kMiB, 2, {1, 128 * kMiB}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Lzma2Plan plan = plan_lzma2(c.asked, c.dictionary, c.size, c.memory_left, c.processors);
    EXPECT_EQ(plan.threads, c.expected.threads);
    EXPECT_EQ(plan.block_max, c.expected.block_max);
  }
}

}  // namespace
}  // namespace qvx::arc::test
