// The read-ahead in front of BCJ2's main stream: what its thread read comes out in order, in the
// reader's own portions, and the inner stream's failure arrives exactly after its last good byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "archiver/source.h"

namespace qvx::arc::test {
namespace {

// Hands out its bytes in pieces of varying size, then ends or fails.
class PieceSource final : public Source {
 public:
  PieceSource(std::string bytes, Code at_end) : bytes_(std::move(bytes)), at_end_(at_end) {}
  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (pos_ == bytes_.size()) return at_end_;
    const std::size_t piece = 1 + (pos_ * 7919) % 70001;
    got = std::min({n, piece, bytes_.size() - pos_});
    std::copy_n(bytes_.data() + pos_, got, buf);
    pos_ += got;
    return Code::ok;
  }

 private:
  std::string bytes_;
  Code at_end_;
  std::size_t pos_ = 0;
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 9));
  return s;
}

TEST(ReadAhead, GivesTheBytesInOrderThenTheInnerEndOrFailure) {
  struct Case {
    std::size_t size;
    Code at_end;
  };
  // Empty, within one buffer, exactly four buffers (the whole ring), and many times the ring.
  const Case cases[] = {{0, Code::ok}, {1000, Code::ok}, {4 * kStreamBuffer, Code::ok}, {5'000'000, Code::ok},
                        {0, Code::file_crc}, {1000, Code::file_crc}, {4 * kStreamBuffer, Code::file_crc},
                        {3'000'001, Code::no_memory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.at_end == Code::ok ? " ok" : " failing"));
    MemoryBudget memory(64u << 20);
    const std::string bytes = pattern(c.size);
    SourcePtr s;
    ASSERT_EQ(make_read_ahead(std::make_unique<PieceSource>(bytes, c.at_end), nullptr, memory, s), Code::ok);
    std::string seen;
    std::vector<std::uint8_t> buf(100000);
    Code last = Code::ok;
    for (std::size_t round = 0;; ++round) {
      std::size_t got = 0;
      last = s->read(buf.data(), 1 + (round * 4099) % buf.size(), got);
      if (failed(last) || got == 0) break;
      seen.append(reinterpret_cast<const char*>(buf.data()), got);
    }
    EXPECT_EQ(last, c.at_end);
    EXPECT_TRUE(seen == bytes) << seen.size() << " bytes of " << bytes.size();
    std::size_t got = 0;
    EXPECT_EQ(s->read(buf.data(), buf.size(), got), c.at_end);  // and again when asked again
    EXPECT_EQ(got, 0u);
  }
}

// Released early (the reader stops half way), the thread is stopped and the memory returned.
TEST(ReadAhead, StopsWhenReleasedHalfWay) {
  MemoryBudget memory(64u << 20);
  {
    SourcePtr s;
    ASSERT_EQ(make_read_ahead(std::make_unique<PieceSource>(pattern(20'000'000), Code::ok), nullptr, memory, s), Code::ok);
    std::uint8_t buf[5000];
    std::size_t got = 0;
    ASSERT_EQ(s->read(buf, sizeof buf, got), Code::ok);
    EXPECT_GT(got, 0u);
  }
  EXPECT_EQ(memory.used(), 0u);
}

}  // namespace
}  // namespace qvx::arc::test
