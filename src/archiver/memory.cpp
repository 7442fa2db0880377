#include "archiver/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qvx::arc {
namespace {

MemoryBudget& budget_of(ISzAllocPtr p) { return *reinterpret_cast<const MemoryBudget::Adapter*>(p)->self; }
void* budget_alloc(ISzAllocPtr p, std::size_t n) { return budget_of(p).allocate(n); }
void budget_free(ISzAllocPtr p, void* address) { budget_of(p).release(address); }

// Each block keeps the pointer malloc gave and its size just in front of the 16-byte aligned
// payload (AES wants that alignment; the C runtime of Windows gives 8 on i686).
constexpr std::size_t kSlack = 32;
struct BlockInfo {
  void* raw;
  std::size_t size;
};

}  // namespace

MemoryBudget::MemoryBudget(std::uint64_t cap) : cap_(cap) {
  adapter_.vt.Alloc = budget_alloc;
  adapter_.vt.Free = budget_free;
  adapter_.self = this;
}

std::uint64_t MemoryBudget::default_cap() {
  // A 32-bit installer has 2 GiB of address space and its own needs; a 64-bit process can
  // afford the largest dictionaries 7-Zip's presets use many times over.
  return sizeof(void*) == 4 ? (1024ull << 20) : (4096ull << 20);
}

void* MemoryBudget::allocate(std::size_t n) {
  if (n > SIZE_MAX - kSlack) return nullptr;
  std::uint64_t before = used_.load();
  do {
    if (n > cap_ - before) return nullptr;
  } while (!used_.compare_exchange_weak(before, before + n));
  auto* raw = static_cast<std::uint8_t*>(std::malloc(n + kSlack));
  if (!raw) {
    used_ -= n;
    return nullptr;
  }
  std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(BlockInfo) + 15) & ~std::uintptr_t{15};
  auto* p = reinterpret_cast<std::uint8_t*>(at);
  BlockInfo info{raw, n};
  std::memcpy(p - sizeof info, &info, sizeof info);
  return p;
}

void MemoryBudget::release(void* p) {
  if (!p) return;
  BlockInfo info;
  std::memcpy(&info, static_cast<std::uint8_t*>(p) - sizeof info, sizeof info);
  used_ -= info.size;
  std::free(info.raw);
}

}  // namespace qvx::arc
