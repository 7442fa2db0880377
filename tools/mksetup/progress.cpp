/*
 * Draws a one-line percentage bar on standard error, redrawn in place only when the whole
 * percentage changes, and picks percentages out of a program's chunked output.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qvx::mksetup {

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), on_terminal_(::isatty(2) == 1) {}

void ProgressBar::percent(int p) {
  p = std::clamp(p, 0, 100);
  if (!on_terminal_ || p == last_) return;
  last_ = p;
  constexpr int kWidth = 30;
  // At 42 percent this gives 42 * 30 / 100 = 12 hashes, followed by 18 dots.
  const int filled = p * kWidth / 100;
  std::fprintf(stderr, "\r%-13s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), p);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressBar::update(std::uint64_t done, std::uint64_t total) {
  percent(total == 0 ? 100 : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

void ProgressBar::finish() {
  if (shown_) {
    std::fprintf(stderr, "\r%*s\r", 60, "");
    std::fflush(stderr);
  }
  shown_ = false;
  // With this off, later percent() calls return before drawing.
  on_terminal_ = false;
}

std::optional<int> latest_percent(std::string& carry, std::string_view chunk) {
  carry.append(chunk);
  std::optional<int> found;
  std::size_t at = 0;
  while ((at = carry.find('%', at)) != std::string::npos) {
    std::size_t begin = at;
    while (begin > 0 && carry[begin - 1] >= '0' && carry[begin - 1] <= '9' && at - begin < 3) --begin;
    if (begin < at) found = std::stoi(carry.substr(begin, at - begin));
    ++at;
  }
  // Digits at the very end may be the start of a number whose '%' is still to come.
  std::size_t keep = carry.size();
  while (keep > 0 && carry[keep - 1] >= '0' && carry[keep - 1] <= '9') --keep;
  // After " 4" the carry is "4"; a next chunk "2% " makes it "42% " and gives 42. Text up to the
  // last non-digit is dropped, so no percentage is reported twice.
  carry.erase(0, keep);
  return found;
}

}  // namespace qvx::mksetup
