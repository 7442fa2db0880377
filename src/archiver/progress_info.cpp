/*
 * Fills and reads back a fixed byte block in which each value sits at a set offset, low byte first
 * whatever the machine. The setters write through the small put helpers, and the getters read the
 * same bytes, so the block itself is the sole state. The ratio is worked out from the item size
 * already stored at offset 0, so set_sizes has to run before set_details for the same item.
 */
#include "archiver/progress_info.h"

#include <algorithm>
#include <cstring>

namespace qvx::arc {
namespace {

// The mode field takes 8 bytes from 1066, which ends the layout at 1074, the value of kLayoutSize.
constexpr std::size_t kPackedSize = 1040, kCrc = 1044, kOsType = 1048, kRatio = 1052, kDate = 1054,
                      kTime = 1056, kAttribute = 1058, kMode = 1066;

std::uint32_t clamp32(std::uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

// FILETIME to the DOS date and time words (local time is not known portably: UTC is used).
void dos_date_time(std::uint64_t filetime, std::uint16_t& date, std::uint16_t& time) {
  // A FILETIME counts 100 ns steps from 1601; 11644473600 is the number of seconds from there to
  // 1970.
  std::int64_t secs = static_cast<std::int64_t>(filetime / 10000000) - 11644473600LL;
  if (secs < 315532800) secs = 315532800;  // DOS dates start in 1980
  std::int64_t days = secs / 86400, rem = secs % 86400;
  // Civil date from days since 1970-01-01.
  std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
  // Years here begin on 1 March, so a leap day falls at the very end of one and needs no special
  // case. Plain division is enough because the clamp above keeps the day count positive.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they move on to the next
  // calendar year.
  y += m <= 2;
  // The year has seven bits in the date word: 1980 + 127 = 2107.
  if (y > 2107) y = 2107;
  date = static_cast<std::uint16_t>((y - 1980) << 9 | m << 5 | d);
  // Seconds are kept in steps of two to fit five bits: 59 is stored as 29.
  time = static_cast<std::uint16_t>((rem / 3600) << 11 | (rem / 60 % 60) << 5 | (rem % 60) / 2);
}

}  // namespace

void ProgressInfo::put32(std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void ProgressInfo::put16(std::size_t at, std::uint16_t v) {
  bytes_[at] = static_cast<std::uint8_t>(v);
  bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t ProgressInfo::get32(std::size_t at) const {
  return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
}

void ProgressInfo::set_sizes(std::uint64_t item_size, std::uint64_t written) {
  put32(0, clamp32(item_size));
  set_written(written);
}

void ProgressInfo::set_written(std::uint64_t written) { put32(4, clamp32(written)); }

void ProgressInfo::put_text(std::size_t at, std::string_view gbk) {
  std::size_t n = 0;
  while (n < gbk.size()) {
    std::size_t step = static_cast<unsigned char>(gbk[n]) >= 0x81 && n + 1 < gbk.size() ? 2 : 1;
    // With 511 bytes taken, a double-byte character would make 513, over the limit of 512, so the
    // text ends at 511.
    if (n + step > kNameSize - 1) break;
    n += step;
  }
  // Clearing the whole field removes the rest of a longer earlier text and supplies the
  // terminator.
  std::memset(bytes_.data() + at, 0, kNameSize);
  std::memcpy(bytes_.data() + at, gbk.data(), n);
}

std::string_view ProgressInfo::destination() const {
  const char* p = reinterpret_cast<const char*>(bytes_.data() + 524);
  return std::string_view(p, strnlen(p, kNameSize));
}

void ProgressInfo::set_details(std::uint64_t packed, std::uint32_t crc, std::uint32_t attrib, std::uint64_t mtime,
                               std::string_view method) {
  put32(kPackedSize, clamp32(packed));
  put32(kCrc, crc);
  put32(kOsType, 0);
  std::uint32_t size = get32(0);
  // In thousandths: 250 packed bytes of 1000 give 250. An empty item gives 0 instead of a division
  // by zero.
  std::uint32_t ratio = size == 0 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(1000, packed * 1000 / size));
  put16(kRatio, static_cast<std::uint16_t>(ratio));
  std::uint16_t date = 0, time = 0;
  if (mtime) dos_date_time(mtime, date, time);
  put16(kDate, date);
  put16(kTime, time);
  // Attribute letters in fixed places, "-" where a bit is clear.
  const char letters[] = {'d', 'a', 'h', 'r', 's'};
  const std::uint32_t bits[] = {0x10, 0x20, 0x02, 0x01, 0x04};
  for (std::size_t i = 0; i < 5; ++i) bytes_[kAttribute + i] = static_cast<std::uint8_t>(attrib & bits[i] ? letters[i] : '-');
  bytes_[kAttribute + 5] = 0;
  std::memset(bytes_.data() + kMode, 0, 8);
  // At most 7 of the 8 bytes are filled, so a zero always ends the name.
  std::memcpy(bytes_.data() + kMode, method.data(), std::min<std::size_t>(method.size(), 7));
}

}  // namespace qvx::arc
