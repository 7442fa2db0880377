/*
 * Cuts a command line in two steps: arguments_of_command_line skips the program path and returns a
 * view into the caller's text, and split_arguments turns such text into owned tokens.
 */
#include "core/command_line.h"

namespace qvx {
namespace {
bool separates(unsigned char c) { return c <= 0x20 || c == 0x7F; }
}  // namespace

std::vector<Text> split_arguments(std::string_view text) {
  std::vector<Text> args;
  Text current;
  bool in_token = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The pair is copied whole, so its second byte is never tested as a quote or blank.
    if (is_gbk_lead(c) && i + 1 < text.size()) {
      current.append(text.substr(i, 2));
      in_token = true;
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      // A quote alone opens a token, so "" gives an empty argument and a"b c"d gives ab cd.
      in_token = true;
      continue;
    }
    if (separates(c) && !quoted) {
      if (in_token) args.push_back(std::move(current));
      current.clear();
      in_token = false;
      continue;
    }
    current.push_back(static_cast<char>(c));
    in_token = true;
  }
  if (in_token) args.push_back(std::move(current));
  return args;
}

std::string_view arguments_of_command_line(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && separates(static_cast<unsigned char>(line[i]))) ++i;
  if (i < line.size() && line[i] == '"') {
    // A quoted program path ends at its closing quote, as Windows reads it.
    std::size_t close = line.find('"', i + 1);
    // Without a closing quote the whole line counts as the path, leaving no arguments.
    return line.substr(close == std::string_view::npos ? line.size() : close + 1);
  }
  while (i < line.size() && !separates(static_cast<unsigned char>(line[i]))) ++i;
  return line.substr(i);
}

}  // namespace qvx
