// Built-in path variables resolved in this process, from its own environment.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/text_convert.h"
#include "startup/path_variables.h"

namespace qvx {
namespace {

TEST(PathVariables, ProgramFilesIsTheNativeFolderForA32BitProgram) {
  // A 32-bit program on 64-bit Windows finds the x86 folder in its environment, which the system
  // sets when the process starts (a child's inherited value is replaced then). So the value is
  // set here, in the process that resolves the variable.
  wchar_t saved[MAX_PATH] = {};
  const DWORD had = GetEnvironmentVariableW(L"ProgramFiles", saved, MAX_PATH);
  struct Case {
    const char* environment;
    const char* resolved;
  };
  const Case cases[] = {
      {"C:\\Program Files (x86)", "C:\\Program Files"},
      {"C:\\Program Files", "C:\\Program Files"},
      {"D:\\应用 (x86)\\x (x86)", "D:\\应用\\x"},               // every occurrence
      {"C:\\Program Files (X86)", "C:\\Program Files (X86)"},  // letter case counts
      {"C:\\Program Files(x86)", "C:\\Program Files(x86)"},    // the blank belongs to it
  };
  const SetupState s;
  for (const Case& c : cases) {
    SetEnvironmentVariableW(L"ProgramFiles", widen(c.environment).c_str());
    EXPECT_EQ(resolve_variable(s, "%ProgramFiles%", "stored"), c.resolved) << c.environment;
  }
  SetEnvironmentVariableW(L"ProgramFiles", nullptr);
  EXPECT_EQ(resolve_variable(s, "%ProgramFiles%", "stored"), "");  // missing: the empty text
  if (had > 0 && had < MAX_PATH) SetEnvironmentVariableW(L"ProgramFiles", saved);
}

}  // namespace
}  // namespace qvx
