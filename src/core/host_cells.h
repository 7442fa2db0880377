// Settings that package DLLs (template hosts) read and replace through addresses. They live in
// the layout the hosts expect: a text variable is a cell holding the address of a NUL-terminated
// GBK text (0 for the empty text); a list variable is a cell holding the address of a block
// { dimensions = 1, count, elements... }. Cells are pointer-sized (32-bit on the shipped i686
// build). Every block ever handed out stays allocated until the process ends, because a host may
// still hold its address.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace qvx {

class HostText {
 public:
  HostText() = default;
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  // The current text; a host may have put its own text's address into the cell.
  Text str() const { return cell_ ? Text(cell_) : Text(); }
  bool empty() const { return !cell_ || !*cell_; }
  void set(std::string_view text) {
    if (text.empty()) {
      cell_ = nullptr;
      return;
    }
    auto block = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(block.get(), text.data(), text.size());
    block[text.size()] = '\0';
    cell_ = block.get();
    kept_.push_back(std::move(block));
  }
  HostText& operator=(std::string_view text) {
    set(text);
    return *this;
  }
  // The address of the cell itself, as handed to hosts.
  char** cell_address() { return &cell_; }

 private:
  char* cell_ = nullptr;
  std::vector<std::unique_ptr<char[]>> kept_;
};

template <typename T>
class HostList {
 public:
  struct Block {
    std::int32_t dimensions;
    std::int32_t count;
    // T elements[count] follow (aligned for T)
  };

  HostList() { reset(0); }
  HostList(const HostList&) = delete;
  HostList& operator=(const HostList&) = delete;

  std::size_t size() const { return static_cast<std::size_t>(block()->count); }
  bool empty() const { return size() == 0; }
  T& operator[](std::size_t i) { return elements()[i]; }
  const T& operator[](std::size_t i) const { return elements()[i]; }
  void push_back(T v) {
    std::vector<T> copy(elements(), elements() + size());
    copy.push_back(v);
    assign(copy);
  }
  // Replaces the list with n copies of v (a new block, as growing a list does).
  void reset(std::size_t n, T v = T{}) { assign(std::vector<T>(n, v)); }
  void assign(const std::vector<T>& values) {
    auto block = std::make_unique<unsigned char[]>(kHeader + sizeof(T) * (values.size() + 1));
    auto* b = reinterpret_cast<Block*>(block.get());
    b->dimensions = 1;
    b->count = static_cast<std::int32_t>(values.size());
    if (!values.empty()) std::memcpy(block.get() + kHeader, values.data(), sizeof(T) * values.size());
    cell_ = block.get();
    kept_.push_back(std::move(block));
  }
  std::vector<T> to_vector() const { return std::vector<T>(elements(), elements() + size()); }
  // The address of the list variable (the cell), as handed to hosts.
  unsigned char** cell_address() { return &cell_; }

 private:
  static constexpr std::size_t kHeader =
      sizeof(Block) % alignof(T) == 0 ? sizeof(Block) : (sizeof(Block) / alignof(T) + 1) * alignof(T);
  const Block* block() const { return reinterpret_cast<const Block*>(cell_); }
  T* elements() const { return reinterpret_cast<T*>(cell_ + kHeader); }

  unsigned char* cell_ = nullptr;
  std::vector<std::unique_ptr<unsigned char[]>> kept_;
};

}  // namespace qvx
