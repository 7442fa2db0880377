// GBK text helpers. Every text inside the program is GBK bytes held in std::string; these
// functions never decode it except where a path must be walked by characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

using Text = std::string;   // GBK bytes
using Bytes = std::string;  // arbitrary bytes; the same container, so records and texts mix freely

// Splits at every occurrence of sep (a byte search). An empty piece after the last separator is
// dropped; other empty pieces stay. The empty text gives an empty list.
std::vector<Text> split(std::string_view s, std::string_view sep);

// Replaces every occurrence of from, left to right and without overlap. An empty from changes
// nothing.
Text replace_all(std::string_view s, std::string_view from, std::string_view to);

// Removes every occurrence of what (the same as replacing it by the empty text).
Text remove_all(std::string_view s, std::string_view what);

bool contains(std::string_view s, std::string_view what);

// True for a GBK lead byte: it and the byte after it form one character.
constexpr bool is_gbk_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// True for a byte that can follow a lead byte as the second half of its character.
constexpr bool is_gbk_trail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Byte offsets of the characters of s; a lead byte and its trail byte count as one character.
std::vector<std::size_t> gbk_char_starts(std::string_view s);

// Splits at an ASCII separator character, never inside a double-byte character (a trail byte
// 0x5C is not a backslash). Same piece rules as split().
std::vector<Text> split_chars(std::string_view s, char sep);

// Offset of the last ASCII character c that is a character of its own, or npos.
std::size_t rfind_char(std::string_view s, char c);

// True when the last character of s is the ASCII character c.
bool ends_with_char(std::string_view s, char c);

// First byte upper-cased when it is an ASCII letter; one trailing backslash character removed.
// "c:\program files\app\" gives "C:\program files\app", "C:\" gives "C:".
Text normalise_path(std::string_view s);

// The integer at the start of s: optional blanks, an optional sign, decimal digits; anything
// else gives 0. Values beyond 32 bits wrap as a 32-bit integer conversion would.
std::int32_t leading_int(std::string_view s);

// ASCII-only case-insensitive comparison and search (letters beyond ASCII compare exactly).
bool iequals_ascii(std::string_view a, std::string_view b);
std::size_t ifind_ascii(std::string_view s, std::string_view what, std::size_t from = 0);

// Lower-case hexadecimal text of the bytes, two digits per byte.
Text hex_lower(std::string_view bytes);

// Decimal text of an integer.
Text dec(std::int64_t v);

}  // namespace qvx
