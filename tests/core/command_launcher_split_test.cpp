#include "core/command_launcher_split.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(PlanLaunch, ProgramArgumentsAndShellOrProcess) {
  struct Case {
    const char* line;
    bool shell;
    const char* file;
    const char* parameters;
  };
  const Case cases[] = {
      // relative command readme.txt under C:\P: the shell opens the document
      {"\"C:\\P\"\\readme.txt", true, "C:\\P\\readme.txt", ""},
      // empty relative command: the install directory itself
      {"\"C:\\P\"\\", true, "C:\\P\\", ""},
      // relative command with arguments under a directory with blanks
      {"\"C:\\Program Files\\P\"\\setup.exe /q", true, "C:\\Program Files\\P\\setup.exe", "/q"},
      {"C:\\Tools\\x.exe /s", true, "C:\\Tools\\x.exe", "/s"},
      // unquoted path with a blank: the program ends at the blank
      {"C:\\Program Files\\x.exe", true, "C:\\Program", "Files\\x.exe"},
      {"\"C:\\Program Files\\x.exe\" -a", true, "C:\\Program Files\\x.exe", "-a"},
      {"\"C:\\Program Files\\x.exe\"", true, "C:\\Program Files\\x.exe", ""},
      // everything after the first blank belongs to the arguments, blanks included
      {"C:\\a.exe  x \"y z\"", true, "C:\\a.exe", " x \"y z\""},
      // an uninstall command quoted as a whole is one program path
      {"\"C:\\T\\x.exe /u\"", true, "C:\\T\\x.exe /u", ""},
      // an opening quote that is never closed: split at the first blank
      {"\"C:\\a b.exe", true, "C:\\a", "b.exe"},
      {"D:\\工具\\安装.exe 参数", true, "D:\\工具\\安装.exe", "参数"},
      // no drive: a process start of the program the name stands for (looked up by the launcher)
      {"notepad.exe C:\\P\\a.txt", false, "notepad.exe", "C:\\P\\a.txt"},
      {"\"my tool.exe\" -x", false, "my tool.exe", "-x"},
      {"\\\\server\\share\\x.exe /s", false, "\\\\server\\share\\x.exe", "/s"},
      {"regsvr32 /s \"C:\\P\\a b.dll\"", false, "regsvr32", "/s \"C:\\P\\a b.dll\""},
      {"x", false, "x", ""},
      {"", false, "", ""},
      // the test is by characters: a double-byte first character counts once
      {"工:\\x.exe a", true, "工:\\x.exe", "a"},
  };
  for (const Case& c : cases) {
    const LaunchPlan p = plan_launch(c.line);
    EXPECT_EQ(p.shell, c.shell) << c.line;
    EXPECT_EQ(p.command_line, c.line);
    EXPECT_EQ(p.file, c.file) << c.line;
    EXPECT_EQ(p.parameters, c.parameters) << c.line;
  }
}

}  // namespace
}  // namespace qvx
