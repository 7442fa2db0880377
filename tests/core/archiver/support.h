// Helpers for the archive tests: a scratch folder in the build tree, running 7zz and sevenzip,
// comparing extracted trees, and a small 7z writer for archives 7-Zip would never make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvx::arc::test {

namespace fs = std::filesystem;

// UTF-8 text for paths and program arguments (narrow literals in this tree are GBK).
inline std::string u8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// A fresh folder for one test below the build tree's scratch area.
fs::path scratch(const std::string& name);

struct RunResult {
  int exit_code = -1;
  std::string out;  // stdout and stderr together
};
// Runs a program with arguments (no shell), capturing its output.
RunResult run(const std::vector<std::string>& argv);

// 7zz from PATH; fails the test when it reports an error.
void make_archive(const fs::path& archive, const fs::path& from_dir, const std::vector<std::string>& switches);
void reference_extract(const fs::path& archive, const fs::path& into, const std::string& password = {});

// The engine through the native front end. The command text is in UTF-8 here.
RunResult sevenzip(const std::string& command, bool progress = false);
// The API's return value that sevenzip printed, 0 on success.
unsigned api_code(const RunResult& r);

// Relative path -> content (directories as "<dir>"), for byte-for-byte comparison.
std::map<std::string, std::string> read_tree(const fs::path& root);

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& bytes);

// An entry of a stored (Copy) archive written by hand.
struct MiniEntry {
  std::u16string name;
  std::string data;
  bool is_dir = false;
  bool is_anti = false;
  std::optional<std::uint32_t> attrib;
};
std::string write_mini_7z(const std::vector<MiniEntry>& entries);

}  // namespace qvx::arc::test
