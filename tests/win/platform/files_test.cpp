// Package file access on real files whose names and folders are Chinese.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <vector>

#include "core/package_blocks.h"
#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/private_folder.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"
#include "access_lists.h"
#include "test_dirs.h"

namespace qvx {
namespace {

using namespace blocks;

Bytes fake_package(const Bytes& stub) {
  return stub + mode_tag_block(kSetupTag) + make_block(kPayloadStart, "7z-payload", kPayloadEnd) +
         make_block(kConfigStart, "7z-config", kConfigEnd);
}

TEST(PackageFile, BlocksOfARealPackageWithAChineseName) {
  test::ScratchDir dir("测试目录_包");
  const Text exe = dir / "示例安装包.exe";
  const Bytes stub(5000, 'S');
  ASSERT_TRUE(write_file(exe, fake_package(stub)));

  EXPECT_EQ(read_block_forward(exe, kModeTagStart, kModeTagEnd), "qvx-1");
  EXPECT_EQ(read_block_reverse(exe, kConfigEnd, kConfigStart), "7z-config");
  EXPECT_EQ(read_stub_image(exe), stub);
}

// The payload copy is extracted into Program Files later, elevated: from its writing until its
// extraction has ended, nobody else may change, rename or delete it, and it lies in a folder of
// the run's own.
TEST(PackageFile, ThePayloadCopyIsHeldInAFolderOfItsOwnUntilReleased) {
  test::ScratchDir dir("测试目录_载荷");
  const Text exe = dir / "示例安装包.exe";
  // Stored as packages store it, with its first two signature bytes altered.
  const Bytes archive = Bytes("\x01\x02\xBC\xAF\x27\x1C\x00\x04", 8) + "payload-bytes";
  ASSERT_TRUE(write_file(exe, Bytes(5000, 'S') + mode_tag_block(kSetupTag) +
                                  make_block(kPayloadStart, archive, kPayloadEnd) +
                                  make_block(kConfigStart, "7z-config", kConfigEnd)));

  const Text copy = copy_payload_block(exe, nullptr);
  const Text folder = copy.substr(0, copy.rfind('\\'));
  EXPECT_TRUE(folder.starts_with(temp_dir() + Text(kPayloadFolderPrefix))) << copy;
  EXPECT_TRUE(copy.ends_with(".7zqvx")) << copy;
  EXPECT_TRUE(file_exists(folder + "\\" + Text(kOwnerLockName)));
  if (test::access_lists_are_kept()) {
    EXPECT_TRUE(has_private_access_list(folder)) << folder;
  }

  // Read as the archiver reads it: the archive 19 bytes in, its signature repaired.
  const std::wstring wide = widen(copy);
  {
    Win32File reader(unique_file(CreateFileW(wide.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    ASSERT_TRUE(reader.is_open());
    Bytes copied(static_cast<std::size_t>(reader.size()), '\0');
    copied.resize(reader.read(copied.data(), copied.size()));
    EXPECT_EQ(copied.substr(0, 19), Bytes(kPayloadStart) + "\x01");
    EXPECT_EQ(copied.substr(19, archive.size()), "7z" + archive.substr(2));
  }
  // Another program cannot write it, replace it or delete it while it is held.
  EXPECT_FALSE(unique_file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(wide.c_str()));
  EXPECT_FALSE(MoveFileExW(wide.c_str(), (wide + L".old").c_str(), 0));
  EXPECT_FALSE(MoveFileExW(widen(exe).c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(file_exists(copy));

  release_payload_copy();
  EXPECT_TRUE(DeleteFileW(wide.c_str()));
  remove_tree(folder);
}

TEST(PackageFile, ModeTagAppendedToAFile) {
  test::ScratchDir dir("测试目录_标记");
  const Text exe = dir / "卸载.exe";
  ASSERT_TRUE(write_file(exe, Bytes(1000, 'x')));
  ASSERT_TRUE(append_mode_tag(exe, kUninstallerTag));
  const Bytes all = read_file(exe);
  EXPECT_EQ(all.size(), 1000u + 1 + 16 + 1 + 5 + 16 + 1);
  EXPECT_EQ(all[1000], '\0');
  EXPECT_EQ(read_block_forward(exe, kModeTagStart, kModeTagEnd), "qvx-2");
  EXPECT_EQ(read_block_reverse(exe, kConfigEnd, kConfigStart), "");
}

TEST(PackageFile, MissingFileGivesUpAfterItsWait) {
  const DWORD before = GetTickCount();
  EXPECT_EQ(read_block_forward(temp_dir() + "不存在的文件.exe", kModeTagStart, kModeTagEnd), "");
  const DWORD waited = GetTickCount() - before;
  EXPECT_GE(waited, 5000u);
  EXPECT_LT(waited, 30000u);
}

TEST(SignatureRepair, OnRealFiles) {
  test::ScratchDir dir("测试目录_签名");
  const Bytes sig("7z\xBC\xAF\x27\x1C\x00\x03", 8);
  struct Case { Bytes content; std::uint64_t offset; Bytes want; };
  const Case cases[] = {
      {"XY" + sig.substr(2) + "rest", 0, sig + "rest"},             // altered signature repaired
      {sig + "rest", 0, sig + "rest"},                                // intact: untouched
      {"M" + sig + "rest", 19, "M" + sig + "rest"},                   // signature at offset 1
      {Bytes(30, 'q'), 19, Bytes(19, 'q') + "7z" + Bytes(9, 'q')},  // neither: "7z" at the offset
  };
  for (const auto& c : cases) {
    const Text f = dir / "数据.7z";
    ASSERT_TRUE(write_file(f, c.content));
    repair_archive_signature(f, c.offset);
    EXPECT_EQ(read_file(f), c.want);
  }
}

// The names of the entries directly in a directory.
std::vector<Text> entries_of(const Text& dir) {
  std::vector<Text> names;
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW(widen(dir + "\\*").c_str(), &fd));
  if (find) {
    do {
      const Text name = narrow(fd.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find.get(), &fd));
  }
  return names;
}

TEST(Files, AReplacementIsWholeOrNothingAndLeavesNoTemporaryName) {
  test::ScratchDir dir("测试目录_替换");
  const Text path = dir / "配置.ini";
  ASSERT_TRUE(write_file(path, Bytes(300000, 'o')));
  ASSERT_TRUE(write_file(path, "new"));
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(entries_of(dir.path()), (std::vector<Text>{"配置.ini"}));

  // A target that cannot be replaced (held open without delete sharing): the old file stays
  // whole, and the new bytes leave nothing beside it.
  unique_file holder(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  EXPECT_FALSE(write_file(path, Bytes(300000, 'n')));
  holder.reset();
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(entries_of(dir.path()), (std::vector<Text>{"配置.ini"}));

  // A folder that does not exist: nothing is written anywhere.
  EXPECT_FALSE(write_file(dir / "子目录不存在\\x.ini", "x"));
  EXPECT_EQ(entries_of(dir.path()), (std::vector<Text>{"配置.ini"}));
}

// A write that fails part-way, for real: run so (platform_files_size_limit), the system refuses
// the bytes of this process's files beyond QVX_FILE_SIZE_LIMIT_KIB.
TEST(Files, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  wchar_t kib[16] = {};
  if (GetEnvironmentVariableW(L"QVX_FILE_SIZE_LIMIT_KIB", kib, 16) == 0) {
    GTEST_SKIP() << "needs a file size limit (QVX_FILE_SIZE_LIMIT_KIB, see tests/wine/run)";
  }
  const std::size_t limit = std::wcstoul(kib, nullptr, 10) * 1024;
  ASSERT_GT(limit, 0u);
  test::ScratchDir dir("测试目录_写满");
  const Text path = dir / "data.ini";
  const Bytes old = "[旧的]\r\n键=值\r\n";
  ASSERT_TRUE(write_file(path, old));
  EXPECT_FALSE(write_file(path, Bytes(limit + 4096, 'n')));
  const Bytes after = read_file(path);
  EXPECT_TRUE(after == old) << "the old file now holds " << after.size() << " bytes";
  EXPECT_EQ(entries_of(dir.path()), (std::vector<Text>{"data.ini"}));
}

TEST(Files, RemoveTreeRefusesRootsAndRelativePaths) {
  EXPECT_FALSE(remove_tree(""));
  EXPECT_FALSE(remove_tree("C:\\"));
  EXPECT_FALSE(remove_tree("C:"));
  EXPECT_FALSE(remove_tree("relative\\dir"));
  test::ScratchDir dir("测试目录_树");
  ASSERT_TRUE(create_directory(dir / "子目录"));
  ASSERT_TRUE(write_file(dir / "子目录\\只读.txt", "x"));
  SetFileAttributesW(widen(dir / "子目录\\只读.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(remove_tree(dir.path()));
  EXPECT_FALSE(directory_exists(dir.path()));
}

TEST(Files, ProgramAndTemporaryPaths) {
  EXPECT_TRUE(ends_with_char(temp_dir(), '\\'));
  EXPECT_TRUE(file_exists(exe_path()));
  EXPECT_EQ(exe_dir() + "\\" + exe_name(), exe_path());
}

}  // namespace
}  // namespace qvx
