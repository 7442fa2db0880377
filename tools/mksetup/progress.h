// The progress bar shown while large payloads are compressed: drawn on standard error when that
// is a terminal, silent otherwise (logs and pipes get no control characters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvx::mksetup {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() { finish(); }

  void percent(int p);
  void update(std::uint64_t done, std::uint64_t total);
  // Clears the bar's line; nothing more is drawn after it.
  void finish();

 private:
  std::string label_;
  bool shown_ = false;
  bool on_terminal_ = false;
  int last_ = -1;
};

// 7zz reports its progress with -bsp1 as texts like " 42% 3 + name" rubbed out by backspaces.
// Feed its output in chunks; gives the latest percentage seen, if any. `carry` keeps the end of
// a chunk that may hold the start of the next number.
std::optional<int> latest_percent(std::string& carry, std::string_view chunk);

}  // namespace qvx::mksetup
