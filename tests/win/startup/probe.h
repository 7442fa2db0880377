// A copy of the mode-selection probe program with blocks appended, run as the stub would be.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "core/text.h"
#include "platform/files.h"
#include "process_run.h"
#include "test_dirs.h"

namespace qvx::test {

inline std::map<Text, Text> parse(const std::string& out) {
  std::map<Text, Text> m;
  for (const Text& line : split(out, "\n")) {
    Text l = line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const std::size_t eq = l.find('=');
    if (eq != Text::npos) m[l.substr(0, eq)] = l.substr(eq + 1);
  }
  return m;
}

// A copy of the probe program, with whatever is appended to it, in its own folder.
class Probe {
 public:
  Probe(const ScratchDir& dir, const Bytes& appended) : path_(dir / "安装探针.exe") {
    const Bytes program = read_file(exe_dir() + "\\mode_probe.exe");
    EXPECT_FALSE(program.empty());
    EXPECT_TRUE(write_file(path_, program + appended));
  }
  std::map<Text, Text> run(const Text& args) {
    const auto r = run_process("\"" + path_ + "\" " + args);
    EXPECT_EQ(r.exit_code, 0u) << r.output;
    return parse(r.output);
  }
  const Text& path() const { return path_; }

 private:
  Text path_;
};

}  // namespace qvx::test
