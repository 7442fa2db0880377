// The archiver's output text, as the installer reads it after an extraction: any bytes the DLL
// (or a DLL put in its place) returns parse without fault, and every failure it yields is one the
// text really listed: written out again in the listed form, it parses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/archiver_command.h"
#include "fuzz_support.h"

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view out(reinterpret_cast<const char*>(data), size);
  const auto failures = parse_archiver_output(out);
  // A failure takes a line of its own, at least eight bytes, after the result line.
  FUZZ_CHECK(failures.size() <= size / 10 + 1);
  std::string again = "Error 0x8013";
  for (const ArchiverFailure& f : failures) {
    FUZZ_CHECK(f.code >= 0 && f.code <= 0xFFFF);
    FUZZ_CHECK(!f.path.empty());
    FUZZ_CHECK(f.path.find("\r\n") == std::string::npos);
    FUZZ_CHECK(out.find(f.path) != std::string_view::npos);
    char head[32];
    std::snprintf(head, sizeof head, "\r\n%04X %u ", static_cast<unsigned>(f.code), f.system_error);
    again += head;
    again += f.path;
  }
  const auto reparsed = parse_archiver_output(again);
  FUZZ_CHECK(reparsed.size() == failures.size());
  for (std::size_t i = 0; i < failures.size(); ++i) {
    FUZZ_CHECK(reparsed[i].code == failures[i].code);
    FUZZ_CHECK(reparsed[i].system_error == failures[i].system_error);
    FUZZ_CHECK(reparsed[i].path == failures[i].path);
  }
  return 0;
}
