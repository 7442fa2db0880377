#include "core/keyed_records.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

const Bytes kBuffer = Bytes("[s]\r\nk=v\r\n") + "K\x01" "AB" "Kend" + "tail text";

TEST(KeyedRecords, FindsARecordBetweenOtherText) {
  EXPECT_EQ(find_record(kBuffer, "K"), "AB");
}

TEST(KeyedRecords, ReplaceRewritesTheValue) {
  RecordWrite w = replace_or_append_record(kBuffer, "K", "XYZ");
  EXPECT_TRUE(w.replaced);
  EXPECT_EQ(w.buffer, Bytes("[s]\r\nk=v\r\n") + "K\x01" "XYZ" "Kend" + "tail text");
}

TEST(KeyedRecords, ReplaceRewritesEveryOccurrenceOfTheOldValue) {
  const Bytes buf = Bytes("version 1 of file\r\n") + "N\x01" "1" "Nend";
  RecordWrite w = replace_or_append_record(buf, "N", "2");
  EXPECT_TRUE(w.replaced);
  EXPECT_EQ(w.buffer, Bytes("version 2 of file\r\n") + "N\x01" "2" "Nend");
}

TEST(KeyedRecords, ANameWithoutSeparatorIsNotARecord) {
  EXPECT_EQ(find_record("K is here, Kend", "K"), std::nullopt);
}

TEST(KeyedRecords, EmptyValueIsStoredAsThreeBytes) {
  RecordWrite w = replace_or_append_record("x", "卸载注册表", "");
  EXPECT_FALSE(w.replaced);
  EXPECT_EQ(w.buffer, Bytes("x") + "卸载注册表\x01" + Bytes("\x01\x02\x03") + "卸载注册表end");
  EXPECT_EQ(find_record(w.buffer, "卸载注册表"), Bytes("\x01\x02\x03"));
}

TEST(KeyedRecords, ValueHoldingNamePlusEndIsCut) {
  RecordWrite w = replace_or_append_record("", "R", "aRendb");
  EXPECT_EQ(find_record(w.buffer, "R"), "a");
}

TEST(KeyedRecords, BinaryValuesRoundTrip) {
  const Bytes value("\x00\xFF\x01\r\n\x00", 6);
  RecordWrite w = replace_or_append_record("head", "#资源数据_1", value);
  EXPECT_EQ(find_record(w.buffer, "#资源数据_1"), value);
}

TEST(BytesBetween, FixedStartAndLength) {
  EXPECT_EQ(bytes_between("DLLmd0DLLmd_end", "DLLmd", "DLLmd_end"), "0");
  EXPECT_EQ(bytes_between("abcdef", "", "", 2, std::nullopt), "");  // an empty end pattern ends at once
  EXPECT_EQ(bytes_between("abcdef", "x", "e", 2, std::nullopt), "cd");
  EXPECT_EQ(bytes_between("abcdef", "b", "", std::nullopt, 3), "cd");
  EXPECT_EQ(bytes_between("abcdef", "b", "", std::nullopt, 99), "cdef");
  EXPECT_EQ(bytes_between("abcdef", "z", "e"), "");
}

}  // namespace
}  // namespace qvx
