/*
 * Checks named binary values stored in a buffer among other text. A record is its name, the byte
 * 0x01, the value, then the name again followed by end. replace_or_append_record returns a new
 * buffer and tells whether a record was replaced, find_record looks up one name, and RecordIndex
 * prepares a buffer for many lookups. find_record is the reference that the index has to match,
 * odd layouts included.
 */
#include "core/keyed_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvx {
namespace {

// The literals are split because a hex escape takes in every hex digit that follows: \x01AB would
// be read as a single escape.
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
  // An empty value does not read back as empty: the caller gets the three stored bytes.
  EXPECT_EQ(find_record(w.buffer, "卸载注册表"), Bytes("\x01\x02\x03"));
}

TEST(KeyedRecords, ValueHoldingNamePlusEndIsCut) {
  // The Rend inside the value is the first end mark found, so reading stops after a; the b and the
  // final end mark stay in the buffer unread.
  RecordWrite w = replace_or_append_record("", "R", "aRendb");
  EXPECT_EQ(find_record(w.buffer, "R"), "a");
}

TEST(KeyedRecords, BinaryValuesRoundTrip) {
  const Bytes value("\x00\xFF\x01\r\n\x00", 6);
  RecordWrite w = replace_or_append_record("head", "#资源数据_1", value);
  EXPECT_EQ(find_record(w.buffer, "#资源数据_1"), value);
}

// A registry file as the builder writes it: the count, then five records per entry.
Bytes registry_records(int entries) {
  Bytes buffer = "num\x01" + dec(entries) + "numend";
  for (int i = 1; i <= entries; ++i) {
    const Text n = dec(i);
    for (const char* field : {"REGpath", "REGtype", "REGdata", "REGname", "REGoff"}) {
      // Each value itself ends in 0x01 0x02, so a lookup that took a second separator for the end
      // of the value would lose these bytes.
      buffer += field + n + "\x01" + field + "-" + n + "\x01\x02" + field + n + "end";
    }
  }
  return buffer;
}

TEST(RecordIndex, FindsEachOfTenThousandEntriesRecords) {
  const Bytes buffer = registry_records(10000);
  const RecordIndex index(buffer);
  EXPECT_EQ(index.find("num"), "10000");
  for (int i = 1; i <= 10000; ++i) {
    const Text n = dec(i);
    for (const char* field : {"REGpath", "REGtype", "REGdata", "REGname", "REGoff"}) {
      ASSERT_EQ(index.find(field + n), field + Text("-") + n + "\x01\x02") << field << n;
    }
  }
  EXPECT_EQ(index.find("REGpath10001"), std::nullopt);
}

// Names are found by a plain search, so a record's name may be the tail of a longer name, its
// start may lie inside another value, and its end may be missing or come first.
TEST(RecordIndex, AnswersAsASearchOfTheWholeBufferForEveryName) {
  // In the second buffer a plain search for REGpath1 lands inside XREGpath1 and gives outerX, not
  // inner, because the end mark is also found one byte late, behind the X. In the fourth, B starts
  // inside the value of A and gives insideAend.
  const std::vector<Bytes> buffers = {
      kBuffer,
      Bytes("XREGpath1\x01" "outer" "XREGpath1end" "REGpath1\x01" "inner" "REGpath1end"),
      Bytes("REGpath1end first, then REGpath1\x01" "value" "REGpath1end"),
      Bytes("A\x01" "holds B\x01" "inside" "Aend" "Bend" "B\x01" "later" "Bend"),
      Bytes("R\x01" "no end at all"),
      Bytes("R\x01" "Rend" "R\x01" "second" "Rend"),
      Bytes("RR\x01" "x" "RRendRRend" "R\x01\x01" "Rendend"),
      Bytes("\x01\x01end\x01" "end"),
      Bytes("name_1\x01" "v" "name_1end" "卸载注册表\x01" "值" "卸载注册表end"),
      Bytes("REGpath11\x01" "eleven" "REGpath11end" "REGpath1\x01" "one" "REGpath1end"),
  };
  const std::vector<std::string_view> names = {
      "K", "A", "B", "R", "RR", "Rend", "e", "end", "d", "1", "REGpath1", "EGpath1", "XREGpath1",
      "REGpath11", "name_1", "卸载注册表", "", "missing", "a name longer than any that is indexed"};
  for (const Bytes& buffer : buffers) {
    const RecordIndex index(buffer);
    for (std::string_view name : names) {
      EXPECT_EQ(index.find(name), find_record(buffer, name)) << "name '" << name << "' in '" << buffer << "'";
    }
  }
}

TEST(BytesBetween, FixedStartAndLength) {
  EXPECT_EQ(bytes_between("DLLmd0DLLmd_end", "DLLmd", "DLLmd_end"), "0");
  EXPECT_EQ(bytes_between("abcdef", "", "", 2, std::nullopt), "");  // an empty end pattern ends at once
  // The fixed start 2 is used although x does not occur in the text, and the result runs up to e.
  EXPECT_EQ(bytes_between("abcdef", "x", "e", 2, std::nullopt), "cd");
  // A length of 3 gives two bytes here, so it is not a plain count of the bytes returned; 99 is
  // cut at the end of the buffer.
  EXPECT_EQ(bytes_between("abcdef", "b", "", std::nullopt, 3), "cd");
  EXPECT_EQ(bytes_between("abcdef", "b", "", std::nullopt, 99), "cdef");
  EXPECT_EQ(bytes_between("abcdef", "z", "e"), "");
}

}  // namespace
}  // namespace qvx
