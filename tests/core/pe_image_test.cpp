#include "core/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qvx {
namespace {

void put32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(std::string& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A PE32 header with two sections (raw data at 0x200+0x100 and 0x400+0x300) and a certificate
// table entry pointing behind the image.
std::string synthetic_pe() {
  std::string b(0x700, '\0');
  put16(b, 0, 0x5A4D);
  put32(b, 0x3C, 0x40);
  put32(b, 0x40, 0x00004550);
  put16(b, 0x40 + 6, 2);
  put16(b, 0x40 + 20, 0xE0);
  put16(b, 0x40 + 24, 0x10B);
  put32(b, 0x40 + 24 + 96 + 32, 0x5000);  // certificate table: offset
  put32(b, 0x40 + 24 + 96 + 36, 0x80);    // and size
  const std::size_t table = 0x40 + 24 + 0xE0;
  put32(b, table + 16, 0x100);
  put32(b, table + 20, 0x200);
  put32(b, table + 40 + 16, 0x300);
  put32(b, table + 40 + 20, 0x400);
  return b;
}

TEST(PeImage, EndOfTheLastSectionAndOverlay) {
  std::string pe = synthetic_pe();
  EXPECT_EQ(pe_image_end(pe), 0x700u);
  EXPECT_EQ(pe_image_end(pe + "overlay"), 0x700u);
  EXPECT_EQ(pe_image_end(pe.substr(0, 0x100)), std::nullopt);  // section table cut off
  EXPECT_EQ(pe_image_end("MZ"), std::nullopt);
  std::string not_pe = pe;
  not_pe[0x40] = 'X';
  EXPECT_EQ(pe_image_end(not_pe), std::nullopt);
}

TEST(PeImage, CertificateEntryCleared) {
  std::string pe = synthetic_pe();
  clear_certificate_entry(pe);
  std::uint32_t offset = 1, size = 1;
  std::memcpy(&offset, pe.data() + 0x40 + 24 + 96 + 32, 4);
  std::memcpy(&size, pe.data() + 0x40 + 24 + 96 + 36, 4);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(size, 0u);
  std::string junk = "not a program";
  clear_certificate_entry(junk);
  EXPECT_EQ(junk, "not a program");
}

}  // namespace
}  // namespace qvx
