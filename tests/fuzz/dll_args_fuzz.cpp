// The package DLL configuration.
//  - An argument list encoded from entries (any name and value without the separators' '$' and
//    CR) fills each slot with what its entry says: a kept NUL-terminated copy of a text or bytes
//    value, the integer, or 0.
//  - Every notice the program sends, with any numbers, reaches the DLL as those numbers.
//  - Any QVXDLL.db and QVXDLL_s.ini pieces and any readable notice text: no fault, and what is
//    taken out of the pieces is bytes of them.
//
// Input: mode byte, then the entries as (name, type, value) texts (mode 0), the numbers of the
// notices (mode 1), or the db, the ini and a readable notice text (mode 2).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/dll_args.h"
#include "fuzz_support.h"

using namespace qvx;

namespace {

using Slots = std::array<std::uintptr_t, kDllSlots>;

std::uintptr_t word(std::int32_t v) { return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v)); }

Text without_separator_bytes(std::string_view s) {
  Text out(s);
  for (char& c : out) {
    if (c == '$' || c == '\r') c = 'x';
  }
  return out;
}

void encoded_entries(const std::uint8_t* data, std::size_t size) {
  const auto t = fuzz::split_input(data, size, 3 * 20 + 1);
  Text encoded;
  Slots want{};
  std::vector<std::pair<std::size_t, Text>> copies;  // slot and value of each kept copy
  std::size_t entries = 0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    if (t[i].empty() && t[i + 1].empty() && t[i + 2].empty()) break;
    const Text name = without_separator_bytes(t[i]);
    const Text value = without_separator_bytes(t[i + 2]);
    const unsigned choice = t[i + 1].empty() ? 0 : static_cast<unsigned char>(t[i + 1][0]) % 4;
    const std::string_view type = choice == 0   ? kArgText
                                  : choice == 1 ? kArgBytes
                                  : choice == 2 ? kArgInteger
                                                : std::string_view("小数型");
    if (entries > 0) encoded += kDllEntrySeparator;
    encoded += name + Text(kDllFieldSeparator) + Text(type) + Text(kDllFieldSeparator) + value;
    if (entries < kDllSlots) {
      if (choice == 2) want[entries] = word(leading_int(value));
      if (choice < 2 && !value.empty()) copies.emplace_back(entries, value);
    }
    ++entries;
  }

  SetupState s;
  const Slots got = argument_slots(s, encoded);
  for (const auto& [k, value] : copies) {
    const char* p = reinterpret_cast<const char*>(got[k]);
    FUZZ_CHECK(p != nullptr);
    FUZZ_CHECK(std::memcmp(p, value.data(), value.size()) == 0 && p[value.size()] == '\0');
    want[k] = got[k];
  }
  FUZZ_CHECK(got == want);
  FUZZ_CHECK(s.dll_text_args.size() + s.dll_bytes_args.size() == copies.size());
}

void notices(const std::uint8_t* data, std::size_t size) {
  std::int32_t n[2] = {0, 0};
  std::memcpy(n, data, std::min(size, sizeof n));
  auto slots_of = [](const Text& notice) {
    SetupState s;
    return argument_slots(s, notice_argument_list(notice));
  };
  auto ints = [](std::initializer_list<std::int32_t> values) {
    Slots s{};
    std::size_t k = 0;
    for (std::int32_t v : values) s[k++] = word(v);
    return s;
  };
  FUZZ_CHECK(slots_of(notice::page_changed(n[0])) == ints({1001, n[0]}));
  FUZZ_CHECK(slots_of(notice::navigate(n[0], n[1])) == ints({1002, n[0], n[1]}));
  FUZZ_CHECK(slots_of(notice::exit_answered(n[0] & 1)) == ints({1003, n[0] & 1}));
  FUZZ_CHECK(slots_of(notice::window_state(n[1])) == ints({1004, n[1]}));
  FUZZ_CHECK(slots_of(notice::install_finished()) == ints({1005}));
  FUZZ_CHECK(slots_of(notice::uninstall(n[1])) == ints({2000, n[1]}));
}

void any_pieces(const std::uint8_t* data, std::size_t size) {
  const auto t = fuzz::split_input(data, size, 3);
  const std::string_view db = t[0], ini = t[1];
  for (const DllPiece& p : dll_pieces(db, ini)) {
    FUZZ_CHECK(ini.find(p.export_name) != std::string_view::npos);
    FUZZ_CHECK(ini.find(p.arguments) != std::string_view::npos);
    FUZZ_CHECK(db.find(p.image) != std::string_view::npos);
    SetupState s;
    (void)argument_slots(s, p.arguments);
  }
  SetupState s;
  (void)argument_slots(s, notice_argument_list(t[2]));
  (void)argument_slots(s, t[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mode = fuzz::take_byte(data, size);
  switch (mode % 3) {
    case 0: encoded_entries(data, size); break;
    case 1: notices(data, size); break;
    default: any_pieces(data, size); break;
  }
  return 0;
}
