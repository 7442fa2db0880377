// Resources written into a copy of a real program, read back through the loader.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text_convert.h"
#include "process_run.h"
#include "test_dirs.h"
#include "uninstall/program_resources.h"

namespace qvx {
namespace {

// Each test works on its own fresh copy of a small executable: it writes an icon group, a data
// resource or a version resource into the copy, then checks the result from outside. Icon and data
// resources are read back as raw bytes through the Windows loader, the version texts through the
// version API. Synthetic icon files supply the input, so expected sizes and offsets can be
// computed by hand. Failed icon updates must leave the executable byte for byte as it was.
Bytes le16(unsigned v) { return Bytes{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
Bytes le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// An icon file with n images of distinct bytes (the resource update does not look inside them).
Bytes icon_file(int n) {
  Bytes header = le16(0) + le16(1) + le16(static_cast<unsigned>(n));
  Bytes images;
  // Image data starts after the 6-byte header and n entries of 16 bytes: with n = 2 the images lie
  // at 38 and 78.
  std::size_t offset = 6 + 16 * static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    const Bytes image(40 + i, static_cast<char>('A' + i));
    header += Bytes{16, 16, 0, 0} + le16(1) + le16(32) + le32(static_cast<unsigned>(image.size())) +
              le32(static_cast<unsigned>(offset));
    offset += image.size();
    images += image;
  }
  return header + images;
}

// A missing file or resource gives empty bytes, the same as an empty resource. The bytes are
// copied out while the module is still loaded, because the locked pointer is valid only that long.
Bytes resource_bytes(const Text& file, const wchar_t* type, const wchar_t* name) {
  unique_hmodule m(LoadLibraryExW(widen(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!m) return {};
  HRSRC r = FindResourceW(m.get(), name, type);
  if (!r) return {};
  const void* p = LockResource(LoadResource(m.get(), r));
  return Bytes(static_cast<const char*>(p), SizeofResource(m.get(), r));
}

class ProgramResources : public ::testing::Test {
 protected:
  test::ScratchDir dir{"资源_测试"};
  // Built from dir, so it must stay declared after it.
  Text target = dir / "卸载程序.exe";
  void SetUp() override { ASSERT_TRUE(write_file(target, read_file(exe_dir() + "\\resource_target.exe"))); }
};

TEST_F(ProgramResources, IconGroupReplacedFromTheIconFile) {
  const Bytes ico = icon_file(2);
  ASSERT_TRUE(write_file(dir / "图标.ico", ico));
  EXPECT_EQ(replace_icon_group(dir / "图标.ico", target, "DEFAULT_ICON", 0), IconResult::replaced);
  const Bytes group = resource_bytes(target, MAKEINTRESOURCEW(14), L"DEFAULT_ICON");
  ASSERT_EQ(group.size(), 6u + 14 * 2);
  EXPECT_EQ(group.substr(0, 6), ico.substr(0, 6));
  // A group entry keeps the first 12 bytes of the file's 16-byte entry, but a 2-byte resource id
  // replaces the 4-byte offset. The ids therefore sit at 6 + 12 = 18 and 6 + 14 + 12 = 32.
  EXPECT_EQ(group.substr(6, 12), ico.substr(6, 12));
  EXPECT_EQ(group.substr(18, 2), le16(1));
  EXPECT_EQ(group.substr(32, 2), le16(2));
  EXPECT_EQ(resource_bytes(target, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(2)), Bytes(41, 'B'));
  EXPECT_EQ(test::run_process("\"" + target + "\"").exit_code, 7u);  // still a working program
}

TEST_F(ProgramResources, IconFilesThatDoNotFitAreRejectedUntouched) {
  const Bytes before = read_file(target);
  EXPECT_EQ(replace_icon_group(dir / "缺少.ico", target, "DEFAULT_ICON", 0), IconResult::no_icon);
  Bytes outside = icon_file(1);
  outside.replace(6 + 12, 4, le32(100000));  // the image offset points behind the file's end
  ASSERT_TRUE(write_file(dir / "坏.ico", outside));
  EXPECT_EQ(replace_icon_group(dir / "坏.ico", target, "DEFAULT_ICON", 0), IconResult::failed);
  // 500 entries would take 6 + 16 * 500 = 8006 bytes, while this file has 62.
  Bytes too_many = icon_file(1);
  too_many.replace(4, 2, le16(500));  // more entries than the file holds
  ASSERT_TRUE(write_file(dir / "坏.ico", too_many));
  EXPECT_EQ(replace_icon_group(dir / "坏.ico", target, "DEFAULT_ICON", 0), IconResult::failed);
  EXPECT_EQ(read_file(target), before);
}

TEST_F(ProgramResources, DataResourceByNamedTypeAndNumber) {
  // The explicit length keeps the zero byte, at which a plain literal would end.
  const Bytes data = Bytes("ini#！★！#") + Bytes("\x00\x01\x02", 3);
  ASSERT_TRUE(add_data_resource(target, data, "UNINST_DAT", 103));
  EXPECT_EQ(resource_bytes(target, L"UNINST_DAT", MAKEINTRESOURCEW(103)), data);
}

TEST_F(ProgramResources, VersionResourceKeepsBytesBehindTheImage) {
  const Bytes tail = Bytes(1, '\0') + "QVX-mark tail bytes";
  ASSERT_TRUE(write_file(target, read_file(target) + tail));
  write_version_resource(target, {"卸载程序", "示例软件", "", "", "卸载程序", "", "示例软件", ""});
  const Bytes after = read_file(target);
  EXPECT_EQ(after.substr(after.size() - tail.size()), tail);

  const std::wstring path = widen(target);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  wchar_t* company = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404B0\\CompanyName",
                             reinterpret_cast<void**>(&company), &len));
  EXPECT_EQ(narrow(company), "卸载程序");
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);
  // High word 0x03F2 is 1010 and low word 0x07E4 is 2020, so with the 0.1 above the version reads
  // 0.1.1010.2020.
  EXPECT_EQ(fixed->dwFileVersionLS, 0x03F207E4u);
}

}  // namespace
}  // namespace qvx
