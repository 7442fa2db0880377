// Reading KEY 250 out of stub files: real PE32 and PE32+ programs built by the mingw tool chain
// (see CMakeLists.txt), and damaged copies of them that must never lead outside the file.
#include "mksetup/pe_resource.h"

#include "tool_test_support.h"

namespace qvx::mksetup {
namespace {

using namespace qvx::tool_test;

TEST(PeResource, ReadsTheKeyOfBothImageKinds) {
  const std::string pe32 = read_file(fixture("stub32_tk5.exe"));
  const std::string pe64 = read_file(fixture("stub64_default.exe"));
  ASSERT_TRUE(is_pe_image(pe32));
  ASSERT_TRUE(is_pe_image(pe64));
  EXPECT_EQ(find_named_type_resource(pe32, "KEY", 250), "Tk5");
  EXPECT_EQ(find_named_type_resource(pe64, "KEY", 250), QVX_DEFAULT_KEY);
  // The resource loader compares type names without regard to case.
  EXPECT_EQ(find_named_type_resource(pe32, "key", 250), "Tk5");
  EXPECT_EQ(find_named_type_resource(pe32, "KEY", 251), std::nullopt);
  EXPECT_EQ(find_named_type_resource(pe32, "KEYS", 250), std::nullopt);
  EXPECT_EQ(find_named_type_resource(read_file(fixture("stub32_nokey.exe")), "KEY", 250), std::nullopt);
  EXPECT_FALSE(is_pe_image("MZ not a program"));
}

std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(PeResource, DamagedImagesGiveNothing) {
  const std::string good = read_file(fixture("stub32_tk5.exe"));
  const std::size_t pe = get32(good, 0x3C);
  const std::size_t resource_dir_entry = pe + 24 + 96 + 2 * 8;
  const std::size_t rsrc_header = good.find(std::string(".rsrc\0\0\0", 8));
  ASSERT_NE(rsrc_header, std::string::npos);
  const std::size_t root = get32(good, rsrc_header + 20);  // the section's raw data
  ASSERT_EQ(find_named_type_resource(good, "KEY", 250), "Tk5");

  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const Damage damages[] = {
      {"PE header offset beyond the file", 0x3C, 0x7FFFFFF0},
      {"section count far beyond the file", pe + 4, 0xFFFF0000 | (get32(good, pe + 4) & 0xFFFF)},
      {"resource directory at an RVA in no section", resource_dir_entry, 0x7FFFF000},
      {"resource section's raw data beyond the file", rsrc_header + 20, 0x7FFFFF00},
      {"root directory claims 65535 named entries", root + 12, 0xFFFFu | (get32(good, root + 12) & 0xFFFF0000)},
      {"type name offset beyond the file", root + 16, 0xFFFFFFF0},
      {"type entry's subdirectory beyond the file", root + 20, 0xFFFFFFF0},
  };
  for (const Damage& d : damages) {
    std::string bad = good;
    put32(bad, d.at, d.value);
    EXPECT_EQ(find_named_type_resource(bad, "KEY", 250), std::nullopt) << d.what;
  }
  // Cut short anywhere, the file gives nothing or, while the resource is still whole, the key.
  for (std::size_t n = 0; n < good.size(); n += 97) {
    const auto key = find_named_type_resource(good.substr(0, n), "KEY", 250);
    EXPECT_TRUE(!key || *key == "Tk5") << n;
  }
}

}  // namespace
}  // namespace qvx::mksetup
