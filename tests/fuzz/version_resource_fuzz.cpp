// The version-resource compiler. Any script compiles without a fault into a resource whose
// pieces nest: every length stays inside its parent and the children of a block fill it exactly,
// as the resource loader walks them (or nothing, when its pieces cannot fit 16-bit lengths). The
// uninstaller's template filled with any eight texts always gives such a resource, and where a
// text cannot change the script's lines (no quote, no line break, no placeholder) its value reads
// back as the text in UTF-16, or cut to the length common to all texts too long for the format.
//
// Input: mode byte, then the script (mode even) or the eight texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/version_resource.h"
#include "fuzz_support.h"
#include "platform/text_convert.h"

using namespace qvx;

namespace {

std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

struct Value {
  std::u16string key;
  std::u16string text;
};

// Walks the piece at `at`, which must end at or before `limit`; collects the string values.
// Returns the end of the piece.
std::size_t walk(std::string_view b, std::size_t at, std::size_t limit, std::vector<Value>& values,
                 int depth) {
  FUZZ_CHECK(at + 6 <= limit);
  const std::size_t length = u16(b, at), value_length = u16(b, at + 2);
  FUZZ_CHECK(length >= 6 && at + length <= limit);
  const std::size_t end = at + length;
  std::u16string key;
  std::size_t p = at + 6;
  for (;; p += 2) {
    FUZZ_CHECK(p + 2 <= end);
    if (u16(b, p) == 0) break;
    key.push_back(static_cast<char16_t>(u16(b, p)));
  }
  p = align4(p + 2);
  if (depth == 0) {
    FUZZ_CHECK(key == u"VS_VERSION_INFO" && value_length == 52);
    p += 52;
  } else if (value_length != 0) {
    // A value: Translation counts its value in bytes, a string in UTF-16 units (padding included).
    const std::size_t bytes = key == u"Translation" ? value_length : 2 * std::size_t{value_length};
    FUZZ_CHECK(p + bytes == end);
    if (key != u"Translation") {
      std::u16string text;
      for (std::size_t q = p; q < end && u16(b, q) != 0; q += 2) text.push_back(static_cast<char16_t>(u16(b, q)));
      values.push_back({key, text});
    }
    return end;
  }
  // A block: its children fill it exactly, each starting on a 4-byte boundary.
  while (p < end) {
    const std::size_t child_end = walk(b, p, end, values, depth + 1);
    FUZZ_CHECK(child_end > p);
    if (child_end == end) break;
    p = align4(child_end);
  }
  FUZZ_CHECK(p <= end);
  return end;
}

std::vector<Value> check_resource(const Bytes& r) {
  // Nothing at all: a script whose pieces cannot fit 16-bit lengths even with empty values.
  if (r.empty()) return {};
  FUZZ_CHECK(r.size() >= 92);
  FUZZ_CHECK(u16(r, 0) == r.size());
  std::vector<Value> values;
  walk(r, 0, r.size(), values, 0);
  return values;
}

const ToUtf16 kToUtf16 = [](std::string_view s) { return gbk_to_utf16(s); };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mode = fuzz::take_byte(data, size);
  if (mode % 2 == 0) {
    check_resource(compile_version_script(std::string_view(reinterpret_cast<const char*>(data), size), kToUtf16));
    return 0;
  }
  const auto t = fuzz::split_input(data, size, 8);
  VersionTexts texts;
  for (std::size_t i = 0; i < 8; ++i) texts[i] = Text(t[i]);
  const Bytes r = compile_version_script(fill_version_script(texts), kToUtf16);
  FUZZ_CHECK(!r.empty());
  const std::vector<Value> values = check_resource(r);

  // The placeholders are the texts of the unfilled template; a text holding one of them, a quote,
  // a line break or a NUL changes more than its own value.
  const Text placeholders[] = {"公司", "描述", "文件版本", "内部名称", "版权", "源文件名", "产品名称", "产品版本"};
  for (const Text& text : texts) {
    if (text.find_first_of(std::string_view("\"\r\n\0", 4)) != Text::npos) return 0;
    for (const Text& p : placeholders) {
      if (text.find(p) != Text::npos) return 0;
    }
  }
  static constexpr const char16_t* kKeys[] = {u"CompanyName", u"FileDescription", u"FileVersion",
                                              u"InternalName", u"LegalCopyright", u"OriginalFilename",
                                              u"ProductName", u"ProductVersion"};
  FUZZ_CHECK(values.size() == 8);
  // Texts too long for the format are cut to one common length; the others stay whole.
  std::u16string whole[8];
  std::size_t cut = std::u16string::npos;
  for (std::size_t i = 0; i < 8; ++i) {
    whole[i] = gbk_to_utf16(texts[i]);
    if (values[i].text != whole[i]) cut = values[i].text.size();
  }
  for (std::size_t i = 0; i < 8; ++i) {
    FUZZ_CHECK(values[i].key == kKeys[i]);
    FUZZ_CHECK(values[i].text == whole[i].substr(0, cut));
  }
  return 0;
}
