/*
 * Runs variable lists over a set of four files and compares the resulting bytes, for plain text
 * values and for values that name a record in the variable data. Where records are needed,
 * replace_or_append_record first builds that data. The last test covers the joining of uninstall
 * data.
 */
#include "core/variable_substitution.h"

#include <gtest/gtest.h>

#include "core/keyed_records.h"

namespace qvx {
namespace {

TEST(VariableSubstitution, EveryFileInOrderAndLaterVariablesSeeEarlierValues) {
  SubstitutedFiles files = {"name=%ProductName% %Version%", "REG %ProductName%", "dll %Foo%",
                            "title %ProductName%"};
  // List order matters: %Foo% brings in %Version%, which is replaced because its own entry comes
  // later.
  substitute_variables(files,
                       {{"%ProductName%", "示例"}, {"%Foo%", "x%Version%"}, {"%Version%", "1.0"}},
                       "");
  EXPECT_EQ(files[0], "name=示例 1.0");
  EXPECT_EQ(files[1], "REG 示例");
  EXPECT_EQ(files[2], "dll x1.0");
  EXPECT_EQ(files[3], "title 示例");
}

TEST(VariableSubstitution, ResourceReferencesBecomeRecordBytes) {
  // The explicit length keeps the leading NUL, at which a plain C string would end.
  const Bytes blob("\x00\x01binary%Foo%\xFF", 12);
  const Bytes var_data = replace_or_append_record("", "#资源数据_1", blob).buffer;
  SubstitutedFiles files = {"a=%Icon%;b=%Icon%", "", "", "%Foo%"};
  substitute_variables(files, {{"%Icon%", "#资源数据_1"}, {"%Foo%", "bar"}}, var_data);
  EXPECT_EQ(files[0], "a=" + blob + ";b=" + blob);  // the inserted %Foo% is not replaced again
  EXPECT_EQ(files[3], "bar");
}

TEST(VariableSubstitution, OverlappingReferencesKeepTheLongerOne) {
  const Bytes var_data = replace_or_append_record(
      replace_or_append_record("", "#资源数据_1", "ONE").buffer, "#资源数据_10", "TEN").buffer;
  // The first reference is a prefix of the second; replacing it first everywhere would give "ONE
  // ONE0".
  SubstitutedFiles files = {"%A% %B%", "", "", ""};
  substitute_variables(files, {{"%A%", "#资源数据_1"}, {"%B%", "#资源数据_10"}}, var_data);
  EXPECT_EQ(files[0], "ONE TEN");
}

TEST(VariableSubstitution, MissingRecordGivesEmptyBytes) {
  SubstitutedFiles files = {"[%X%]", "", "", ""};
  substitute_variables(files, {{"%X%", "#资源数据_9"}}, "");
  // A reference without a record vanishes instead of leaving its name in the file.
  EXPECT_EQ(files[0], "[]");
}

TEST(VariableSubstitution, UninstallDataSeparators) {
  const Bytes data = join_uninstall_data("ini", "db", "", "var");
  // A separator follows each of the four parts, even the empty one and the last, so a part keeps
  // its position.
  EXPECT_EQ(data, Bytes("ini") + "\x23\xA3\xA1\xA1\xEF\xA3\xA1\x23" + "db" + Bytes(kUninstallDataSeparator) +
                      Bytes(kUninstallDataSeparator) + "var" + Bytes(kUninstallDataSeparator));
  EXPECT_EQ(kUninstallDataSeparator.size(), 8u);
}

}  // namespace
}  // namespace qvx
