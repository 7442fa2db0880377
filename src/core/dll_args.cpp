/*
 * Converts the package's two configuration texts into call descriptions, and argument texts into
 * the machine words of a call. A readable notice text goes through notice_argument_list into the
 * encoded form, which argument_slots then splits into entries and fields; the arguments of a
 * DllPiece are stored still encoded. Addresses given out point at heap copies owned by SetupState,
 * so they do not depend on the lifetime of the encoded text.
 */
#include "core/dll_args.h"

#include <cstring>
#include <memory>

#include "core/keyed_records.h"

namespace qvx {

std::vector<DllPiece> dll_pieces(std::string_view db, std::string_view ini) {
  const std::vector<Text> images = split(db, kDllPieceMarker);
  const std::vector<Text> settings = split(ini, kDllPieceMarker);
  std::vector<DllPiece> out;
  for (std::size_t i = 0; i < images.size() && i < settings.size(); ++i) {
    DllPiece p;
    p.moment = leading_int(bytes_between(settings[i], "DLLmd", "DLLmd_end"));
    p.export_name = bytes_between(settings[i], "DLLname", "DLLname_end");
    p.arguments = bytes_between(settings[i], "DLLparam", kDllParamsEnd);
    const std::size_t at = images[i].find(kDllParamsEnd);
    // The image starts directly behind the marker; a piece without the marker is still listed,
    // with an empty image.
    if (at != Text::npos) p.image = images[i].substr(at + kDllParamsEnd.size());
    out.push_back(std::move(p));
  }
  return out;
}

Text notice_argument_list(std::string_view notice_text) {
  // The order matters because the field separator itself contains "，" and the entry separator
  // contains CR LF, so repeating a step would expand its own output. "，整数型，1003……，整数型，1" ends as
  // two entries, "$参数，整数型$参数，1003" and "$参数，整数型$参数，1".
  Text t = replace_all(notice_text, "……", "\r\n");
  t = replace_all(t, "，", kDllFieldSeparator);
  return replace_all(t, "\r\n", kDllEntrySeparator);
}

const char* kept_text(SetupState& s, std::string_view text) {
  if (text.empty()) return nullptr;
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.data(), text.size());
  block[text.size()] = '\0';
  const char* address = block.get();
  s.dll_text_args.push_back(std::move(block));
  return address;
}

std::array<std::uintptr_t, kDllSlots> argument_slots(SetupState& s, std::string_view encoded) {
  std::array<std::uintptr_t, kDllSlots> slots{};
  const std::vector<Text> entries = split(encoded, kDllEntrySeparator);
  for (std::size_t k = 0; k < entries.size() && k < kDllSlots; ++k) {
    const std::vector<Text> fields = split(entries[k], kDllFieldSeparator);
    // Field 0 is a label that is not read; in "参数一$参数，整数型$参数，2" the type is field 1 and the value
    // field 2. A missing field counts as empty.
    const std::string_view type = fields.size() > 1 ? std::string_view(fields[1]) : "";
    const std::string_view value = fields.size() > 2 ? std::string_view(fields[2]) : "";
    if (type == kArgText || type == kArgBytes) {
      if (value.empty()) continue;
      auto copy = std::make_unique<char[]>(value.size() + 1);
      std::memcpy(copy.get(), value.data(), value.size());
      copy[value.size()] = '\0';
      // Taken before the move below, which hands over ownership but leaves the heap block where it
      // is.
      slots[k] = reinterpret_cast<std::uintptr_t>(copy.get());
      (type == kArgText ? s.dll_text_args : s.dll_bytes_args).push_back(std::move(copy));
    } else if (type == kArgInteger) {
      const std::int32_t v = leading_int(value);
      s.dll_int_args.push_back(std::make_unique<std::int32_t>(v));
      // Sign-extended, so a routine that takes a word-sized parameter sees the same number.
      slots[k] = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v));
    }
  }
  return slots;
}

namespace notice {
namespace {
Text n(std::int64_t v) { return dec(v); }
}  // namespace

// The text before the first "，" of an entry is its label and may be empty. The closing CR LF
// encodes to one more entry separator with no typed entry behind it, so the slot after the last
// value stays 0.
Text page_changed(std::int32_t tab_position) {
  return "，整数型，1001\r\n，整数型，" + n(tab_position) + "\r\n";
}
Text navigate(std::int32_t tab_position, std::int32_t direction) {
  return "消息，整数型，1002\r\n参数一，整数型，" + n(tab_position) + "\r\n参数二，整数型，" +
         n(direction) + "\r\n";
}
// Two entries: 1003 lands in slot 0 and the answer, 1 or 0, in slot 1.
Text exit_answered(bool confirmed) {
  return confirmed ? "，整数型，1003……，整数型，1" : "，整数型，1003……，整数型，0";
}
Text window_state(std::int32_t state) { return "，整数型，1004……，整数型，" + n(state); }
Text install_finished() { return "，整数型，1005"; }
Text uninstall(std::int32_t phase) {
  return "消息，整数型，2000\r\n参数一，整数型，" + n(phase) + "\r\n";
}
}  // namespace notice

}  // namespace qvx
