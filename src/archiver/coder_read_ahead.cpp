// A stream decoded ahead on a thread of its own, so that decoding it overlaps with what the
// reader does with its bytes. BCJ2's main stream is most of a folder's work, and the filter, the
// checksums and the file writes behind it can run alongside it on a second processor.
//
// One producer, one consumer over a ring of slots: the thread fills a slot from the inner source
// while read() hands out an earlier one. A slot carries the inner source's result after its
// bytes, so a failure arrives exactly where the inner source gave it.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "Threads.h"
#include "archiver/source.h"
#include "archiver/thread_wait.h"

namespace qvx::arc {
namespace {

constexpr unsigned kSlots = 4;
constexpr std::size_t kSlotSize = kStreamBuffer;

class ReadAheadSource final : public Source {
 public:
  ReadAheadSource(SourcePtr in, std::function<bool()> keep_alive)
      : in_(std::move(in)), keep_alive_(std::move(keep_alive)) {}

  ~ReadAheadSource() override {
    stop_ = true;
    worker_.stop();
  }

  Code start(MemoryBudget& m) {
    for (Slot& s : slots_)
      if (!s.buf.allocate(m, kSlotSize)) return Code::no_memory;
    return worker_.start(&ReadAheadSource::run, this) ? Code::ok : Code::no_memory;
  }

  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (failed(error_)) return error_;
    for (;;) {
      const unsigned index = static_cast<unsigned>(taken_ % kSlots);
      Slot& s = slots_[index];
      if (have_slot_) {
        if (pos_ < s.len) {
          got = std::min(n, s.len - pos_);
          std::memcpy(buf, s.buf.data() + pos_, got);
          pos_ += got;
          return Code::ok;
        }
        if (failed(s.result)) return error_ = s.result;
        if (s.last) return Code::ok;  // the end, as often as asked
        have_slot_ = false;
        pos_ = 0;
        taken_.fetch_add(1);
        (void)Event_Set(&worker_.to_producer);
        continue;
      }
      while (filled_count_.load() == taken_.load()) {
        bool stopped = false;
        if (!wait_for(worker_.to_reader, keep_alive_, stopped)) return error_ = stopped ? Code::user_cancel : Code::no_memory;
      }
      have_slot_ = true;
    }
  }

 private:
  struct Slot {
    Buffer buf;
    std::size_t len = 0;
    Code result = Code::ok;
    bool last = false;  // the inner source ended or failed: nothing follows this slot
  };

  static THREAD_FUNC_DECL run(void* param) {
    static_cast<ReadAheadSource*>(param)->produce();
    return THREAD_FUNC_RET_ZERO;
  }

  void produce() {
    for (std::uint64_t made = 0;; ++made) {
      while (made - taken_.load() == kSlots) {
        if (stop_ || Event_Wait(&worker_.to_producer) != 0) return;
      }
      if (stop_) return;
      Slot& s = slots_[made % kSlots];
      s.len = 0;
      s.result = Code::ok;
      s.last = false;
      while (s.len < kSlotSize) {
        std::size_t g = 0;
        s.result = in_->read(s.buf.data() + s.len, kSlotSize - s.len, g);
        s.len += g;
        if (failed(s.result) || g == 0) {
          s.last = true;
          break;
        }
      }
      filled_count_.fetch_add(1);
      (void)Event_Set(&worker_.to_reader);
      if (s.last) return;
    }
  }

  SourcePtr in_;
  const std::function<bool()> keep_alive_;
  Slot slots_[kSlots];
  // to_reader: a slot was filled; to_producer: a slot was freed, or stop.
  ProducerThread worker_;
  std::atomic<std::uint64_t> filled_count_ = 0;  // slots the thread has filled
  std::atomic<std::uint64_t> taken_ = 0;         // slots read() has finished with
  std::atomic<bool> stop_ = false;

  // read()'s side.
  bool have_slot_ = false;
  std::size_t pos_ = 0;
  Code error_ = Code::ok;
};

}  // namespace

Code make_read_ahead(SourcePtr in, std::function<bool()> keep_alive, MemoryBudget& memory, SourcePtr& out) {
  auto s = std::make_unique<ReadAheadSource>(std::move(in), std::move(keep_alive));
  Code r = s->start(memory);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
