// Decoder memory under a cap: dictionaries, PPMd models and buffers come from here, so a header
// that asks for more than the cap gives no_memory instead of exhausting the process. The block
// decoder's worker threads draw on it too, so the count is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "7zTypes.h"

namespace qvx::arc {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t cap);
  // 16-byte aligned, or null when the cap or the heap refuses.
  void* allocate(std::size_t n);
  void release(void* p);
  std::uint64_t used() const { return used_.load(); }
  std::uint64_t cap() const { return cap_; }
  // The 7-Zip primitives' allocator interface, drawing on this budget.
  ISzAllocPtr sz_alloc() const { return &adapter_.vt; }

  static std::uint64_t default_cap();

  struct Adapter {
    ISzAlloc vt;  // first: the primitives hand back a pointer to it
    MemoryBudget* self;
  };

 private:
  std::uint64_t cap_;
  std::atomic<std::uint64_t> used_ = 0;
  Adapter adapter_;
};

// A buffer from the budget, released when it goes out of scope.
class Buffer {
 public:
  Buffer() = default;
  ~Buffer() { reset(); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  [[nodiscard]] bool allocate(MemoryBudget& m, std::size_t n) {
    reset();
    p_ = static_cast<std::uint8_t*>(m.allocate(n));
    if (!p_) return false;
    m_ = &m;
    n_ = n;
    return true;
  }
  void reset() {
    if (p_) m_->release(p_);
    p_ = nullptr;
    n_ = 0;
  }
  std::uint8_t* data() const { return p_; }
  std::size_t size() const { return n_; }

 private:
  MemoryBudget* m_ = nullptr;
  std::uint8_t* p_ = nullptr;
  std::size_t n_ = 0;
};

}  // namespace qvx::arc
