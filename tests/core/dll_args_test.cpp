/*
 * Checks how a notice text becomes the pointer-sized arguments of a DLL call, and how packed DLL
 * pieces are taken apart. notice_argument_list rewrites a notice into marked entries, and
 * argument_slots parses these into a fixed array, one slot per entry. Texts and byte sets are
 * passed as addresses, so their copies are kept in SetupState, which must live as long as the
 * slots are used. dll_pieces pairs the pieces of two buffers by position, taking the image from
 * one and the moment, export name and arguments from the other.
 */
#include "core/dll_args.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qvx {
namespace {

using Slots = std::array<std::uintptr_t, kDllSlots>;

// The sign is extended to the width of a pointer: -5 becomes 0xFFFFFFFB with 32-bit pointers and
// 0xFFFFFFFFFFFFFFFB with 64-bit ones.
std::uintptr_t word(std::int32_t v) { return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v)); }

// Slots without a value stay 0, so comparing whole arrays also checks that nothing was written
// behind the expected integers. The list must not hold more than kDllSlots values, as k is not
// checked.
Slots ints(std::initializer_list<std::int32_t> values) {
  Slots s{};
  std::size_t k = 0;
  for (std::int32_t v : values) s[k++] = word(v);
  return s;
}

TEST(NoticeArguments, EveryNoticeBecomesItsIntegers) {
  struct Case { Text text; Slots want; };
  const Case cases[] = {
      {"，整数型，1003……，整数型，1", ints({1003, 1})},
      {notice::exit_answered(false), ints({1003, 0})},
      {notice::page_changed(4), ints({1001, 4})},
      {notice::navigate(2, -1), ints({1002, 2, -1})},
      {notice::window_state(3), ints({1004, 3})},
      {notice::install_finished(), ints({1005})},
      {notice::uninstall(1), ints({2000, 1})},
      {notice::uninstall(2), ints({2000, 2})},
  };
  for (const Case& c : cases) {
    SetupState s;
    EXPECT_EQ(argument_slots(s, notice_argument_list(c.text)), c.want) << c.text;
  }
}

TEST(NoticeArguments, ConversionOrder) {
  // "……" must become CR LF before CR LF becomes the entry separator.
  EXPECT_EQ(notice_argument_list("a，整数型，1……b，文本型，x\r\n"),
            "a$参数，整数型$参数，1\r\nDLL标记$b$参数，文本型$参数，x\r\nDLL标记$");
}

TEST(ArgumentSlots, OneNegativeInteger) {
  SetupState s;
  EXPECT_EQ(argument_slots(s, "$参数，整数型$参数，-5"), ints({-5}));
  ASSERT_EQ(s.dll_int_args.size(), 1u);
  EXPECT_EQ(*s.dll_int_args[0], -5);
}

TEST(ArgumentSlots, TextAndBytesPointIntoKeptCopies) {
  SetupState s;
  const Slots slots = argument_slots(
      s,
      "名$参数，文本型$参数，你好\r\nDLL标记$"
      "$参数，文本型$参数，\r\nDLL标记$"
      "b$参数，字节集$参数，\x01\x02z\r\nDLL标记$"
      "$参数，字节集$参数，\r\nDLL标记$"
      "$参数，小数型$参数，1.5\r\nDLL标记$"
      "$参数，整数型$参数，7x");
  ASSERT_NE(slots[0], 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(slots[0]), "你好");
  EXPECT_EQ(slots[1], 0u);  // an empty text passes 0, not an empty text's address
  ASSERT_NE(slots[2], 0u);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(slots[2]), "\x01\x02z", 3), 0);
  EXPECT_EQ(slots[3], 0u);
  EXPECT_EQ(slots[4], 0u);  // an unknown type
  // The digits before the x still count.
  EXPECT_EQ(slots[5], 7u);
  for (std::size_t k = 6; k < kDllSlots; ++k) EXPECT_EQ(slots[k], 0u);
  // The empty text and the empty byte set add nothing to the state; only the two values with
  // content are kept.
  ASSERT_EQ(s.dll_text_args.size(), 1u);
  ASSERT_EQ(s.dll_bytes_args.size(), 1u);
  EXPECT_EQ(slots[0], reinterpret_cast<std::uintptr_t>(s.dll_text_args[0].get()));
  EXPECT_EQ(slots[2], reinterpret_cast<std::uintptr_t>(s.dll_bytes_args[0].get()));

  // Later calls add to the kept values; earlier addresses stay valid.
  argument_slots(s, "$参数，文本型$参数，再来");
  // The vector holds pointers to the texts, so growing it moves the pointers and not the
  // characters slots[0] refers to.
  EXPECT_STREQ(reinterpret_cast<const char*>(slots[0]), "你好");
  EXPECT_EQ(s.dll_text_args.size(), 2u);
}

TEST(ArgumentSlots, EntriesBeyondFifteenAreIgnored) {
  Text list;
  for (int k = 1; k <= 17; ++k) {
    if (k > 1) list += kDllEntrySeparator;
    list += "$参数，整数型$参数，" + dec(k);
  }
  SetupState s;
  const Slots slots = argument_slots(s, list);
  for (std::size_t k = 0; k < kDllSlots; ++k) EXPECT_EQ(slots[k], k + 1);
  EXPECT_EQ(s.dll_int_args.size(), kDllSlots);
}

TEST(DllPieces, PairsDbAndIniPiecesAndTakesTheImageAfterItsMarker) {
  // The length is given because the image holds a zero byte: 4 for head, 12 for the marker and 4
  // for the image make 20.
  const Bytes db = Bytes("headDLLparam_endMZ\x00\x01", 20) + Bytes(kDllPieceMarker) +
                   "xDLLparam_endMZ2" + Bytes(kDllPieceMarker) + "no marker here" +
                   Bytes(kDllPieceMarker) + "DLLparam_endMZ4";
  const Bytes ini =
      "DLLmd0DLLmd_endDLLnameprobe_stdcallDLLname_endDLLparam$参数，整数型$参数，1DLLparam_end" +
      Bytes(kDllPieceMarker) + "DLLmd1DLLmd_endDLLnamevapoDLLname_endDLLparamDLLparam_end" +
      Bytes(kDllPieceMarker) + "DLLmd0DLLmd_endDLLnamethirdDLLname_end";
  const auto pieces = dll_pieces(db, ini);
  // The fourth db piece has no ini piece and is left out.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].moment, 0);
  EXPECT_EQ(pieces[0].export_name, "probe_stdcall");
  EXPECT_EQ(pieces[0].arguments, "$参数，整数型$参数，1");
  EXPECT_EQ(pieces[0].image, Bytes("MZ\x00\x01", 4));
  EXPECT_EQ(pieces[1].moment, 1);
  EXPECT_EQ(pieces[1].export_name, "vapo");
  EXPECT_EQ(pieces[1].arguments, "");
  EXPECT_EQ(pieces[1].image, "MZ2");
  EXPECT_EQ(pieces[2].export_name, "third");
  EXPECT_EQ(pieces[2].image, "");  // no marker: no image
}

}  // namespace
}  // namespace qvx
