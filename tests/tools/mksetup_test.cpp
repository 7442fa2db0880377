// The mksetup program as a packager uses it: packages are taken apart again with the core block
// readers the installer uses, and their archives are opened with 7zz.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/archive_signature.h"
#include "core/byte_file.h"
#include "core/compressed_data.h"
#include "core/ini.h"
#include "core/keyed_records.h"
#include "core/md5_text.h"
#include "core/package_blocks.h"
#include "tool_test_support.h"

namespace qvx {
namespace {

using namespace qvx::tool_test;
namespace blk = qvx::blocks;

// Volumes are named after the product, so this must stay equal to the name Sample writes into
// data.ini.
const std::string kProduct = U8("演示产品");

// A product as a packager lays it out: a configuration folder written in UTF-8 (completed with
// the helpers of mksetup itself) and a payload folder.
struct Sample {
  // This must stay the first member: the paths below are initialised from it, and members are
  // initialised in order of declaration.
  ScratchDir dir;
  std::string config = dir / "config";
  std::string payload = dir / "payload";
  std::string out = dir / "out";

  Sample() {
    write_file(config + "/data.ini", U8("[Zorv软件安装配置]\r\nZorv软件名称=演示产品\r\n软件版本=1.0\r\n"
                                        "安装位置=%ProgramFiles%\\演示产品\r\n"));
    write_file(config + "/GUItext.ini", U8("欢迎0\x01欢迎安装 %ProductName%欢迎0end"));
    write_file(config + "/variable.ini", U8("[%ProductName%]\r\n数据=\r\n[%ProgramFiles%]\r\n数据=\r\n"));
    const char resource[] = "#资源数据_1\x01\x00\xFF\x10#资源数据_1end";
    // The resource holds a zero byte, so its length is given explicitly; the minus one drops only
    // the literal's terminator.
    write_file(config + "/var_data.ini", std::string(resource, sizeof resource - 1));
    std::string picture(20000, '\0');
    // Since 251 is prime, the bytes run through all values from 0 to 250 before repeating, so a
    // shifted or shortened copy does not compare equal.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
    picture.replace(0, 3, "\xFF\xD8\xFF");  // what a JPEG starts with, which the build's check looks for
    write_file(config + "/" + U8("界面图片.jpg"), picture);
    // Cut after the JPEG start was put in, so the small picture begins with it too.
    write_file(config + "/" + U8("界面小图片.jpg"), picture.substr(0, 3000));

    write_file(dir / "registry.txt", U8("HKCU\\Software\\演示\tInstallDir\tREG_SZ\t%InstallPath%\tyes\n"));
    // ASSERT macros return from the function and cannot be used in a constructor; a failed helper
    // is recorded here and the set-up goes on.
    EXPECT_EQ(run({kMksetup, "registry", dir / "registry.txt", "-o", config + "/QVXREG.db"}).exit_code, 0);
    // The dlls command gets a real PE32 file as the plugin that calls.txt names.
    write_file(dir / "plugin.dll", read_file(fixture("stub32_tk5.exe")));
    write_file(dir / "calls.txt", "call\tsetup\tplugin.dll\tInit\narg\tint\tcount\t3\n");
    EXPECT_EQ(run({kMksetup, "dlls", dir / "calls.txt", "-o", config}).exit_code, 0);
    write_file(dir / "licence.txt", U8("许可协议\n第二行\n"));
    EXPECT_EQ(run({kMksetup, "readme", dir / "licence.txt", "--into", config + "/data.ini"}).exit_code, 0);

    // The payload mixes a program, a Chinese path, an empty file and an empty folder; the tests
    // that extract it compare the whole tree with this one.
    write_file(payload + "/app.exe", program_like_content());
    write_file(payload + "/" + U8("子目录/数据.txt"), std::string(30000, 'd'));
    write_file(payload + "/empty.txt", "");
    fs::create_directories(payload + "/" + U8("空目录"));
    // The folder exists before any build, so the interruption test can ask whether it is empty;
    // is_empty throws on a missing path.
    fs::create_directories(out);
  }

  // The order is relied on by the tests: the output stands at index 8 and the level's value comes
  // last, where they overwrite it through a[8] and args.back(). New arguments must keep both
  // places.
  std::vector<std::string> args(const std::string& output, const std::string& stub = fixture("stub32_tk5.exe")) const {
    return {kMksetup, "--stub", stub, "--config", config, "--payload", payload, "-o", output, "--level", "3"};
  }
};

// Appends further options to a Sample's arguments. The first list is taken by value, so the
// caller's own stays as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Blocks {
  Bytes mode, payload, config;
};

// The mode tag and the payload are looked for from the front, the configuration from the back,
// which is why its end marker is passed first. A package with volumes gives an empty payload.
Blocks blocks_of(const Bytes& package) {
  MemoryFile f(package);
  Blocks b;
  b.mode = blk::forward_block_read(f, blk::kModeTagStart, blk::kModeTagEnd);
  b.payload = blk::forward_block_read(f, blk::kPayloadStart, blk::kPayloadEnd);
  b.config = blk::reverse_block_read(f, blk::kConfigEnd, blk::kConfigStart);
  return b;
}

// The configuration block as the installer treats it: signature repaired, then unpacked with the
// password into `into`. Gives 7zz's exit code.
int unpack_config(Bytes block, const std::string& password, const std::string& into) {
  // The builder alters the first two bytes of this archive, so 7zz would not recognise it. Only a
  // block that the shared check reports as altered gets its "7z" back.
  if (signature_needs_repair(block.substr(0, 8), block.substr(1, 8))) block.replace(0, 2, "7z");
  write_file(into + ".7z", block);
  // The password is attached to -p; 7zz takes a separate argument as a file name.
  return run({"7zz", "x", "-y", "-p" + password, "-o" + into, into + ".7z"}).exit_code;
}

TEST(Mksetup, PackageIsLaidOutByteForByte) {
  Sample s;
  const std::string setup = s.out + "/setup.exe";
  const Outcome r = run(s.args(setup));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The summary goes to standard output, so anything on the error stream is unexpected.
  EXPECT_EQ(r.err, "") << "nothing but the summary when not on a terminal";

  const Bytes package = read_file(setup);
  const Bytes stub = read_file(fixture("stub32_tk5.exe"));
  const Blocks b = blocks_of(package);
  EXPECT_EQ(b.mode, "qvx-1");
  // The comparison rebuilds the entire file from its parts, so stray bytes between, before or
  // behind the blocks fail too.
  EXPECT_EQ(package, stub + blk::mode_tag_block(blk::kSetupTag) +
                         blk::make_block(blk::kPayloadStart, b.payload, blk::kPayloadEnd) +
                         blk::make_block(blk::kConfigStart, b.config, blk::kConfigEnd));

  // The first 7z signature behind the stub is the payload's: the configuration archive's is
  // altered, so an archiver searching the package for an archive finds the payload.
  const std::string_view signature = kSevenZipSignature.substr(0, 6);
  // The search starts at the end of the stub, so a signature that happens to lie inside the stub
  // is not counted.
  EXPECT_EQ(package.find(signature, stub.size()), stub.size() + blk::mode_tag_block("qvx-1").size() + 1 + 18 + 1);
  EXPECT_EQ(b.config.find(signature), std::string::npos);
  EXPECT_NE(b.config.substr(0, 2), "7z");

  write_file(s.dir / "payload.7z", b.payload);
  EXPECT_EQ(run({"7zz", "t", s.dir / "payload.7z"}).exit_code, 0);
  ASSERT_EQ(run({"7zz", "x", "-o" + (s.dir / "payload-out"), s.dir / "payload.7z"}).exit_code, 0);
  expect_same_tree(s.payload, s.dir / "payload-out");

  const std::string cfg = s.dir / "config-out";
  // The archive's password is the MD5 text of the stub's key, not the key itself.
  ASSERT_EQ(unpack_config(b.config, md5_text("Tk5"), cfg), 0);
  // The INI texts arrive in GBK; everything else byte for byte.
  const Bytes data_ini = read_file(cfg + "/data.ini");
  EXPECT_EQ(data_ini, gbk(read_file(s.config + "/data.ini")));
  EXPECT_EQ(ini::get_value(data_ini, "Zorv软件安装配置", "Zorv软件名称"), "演示产品");
  // The licence was written with bare line feeds; the readme command stored it with CR LF.
  EXPECT_EQ(find_record(data_ini, "自述文本_开始"), "许可协议\r\n第二行\r\n");
  // Sample saved this text as UTF-8 and the literal here is GBK, so equality proves the
  // conversion, with the control byte 0x01 kept.
  EXPECT_EQ(read_file(cfg + "/GUItext.ini"), "欢迎0\x01欢迎安装 %ProductName%欢迎0end");
  EXPECT_EQ(read_file(cfg + "/variable.ini"), "[%ProductName%]\r\n数据=\r\n[%ProgramFiles%]\r\n数据=\r\n");
  // Two of these end in .ini and are still left alone: var_data.ini carries raw bytes such as 00
  // and FF, which a text conversion would spoil.
  for (const char* same : {"var_data.ini", "QVXREG.db", "QVXDLL.db", "QVXDLL_s.ini"}) {
    EXPECT_EQ(read_file(cfg + "/" + same), read_file(s.config + "/" + same)) << same;
  }
  EXPECT_EQ(read_file(cfg + "/" + U8("界面图片.jpg")), read_file(s.config + "/" + U8("界面图片.jpg")));
  // The registry database is stored compressed, and the variable in it is still unexpanded: its
  // value is known only at installation.
  EXPECT_EQ(find_record(decompress_data(read_file(cfg + "/QVXREG.db")), "REGdata1"), "%InstallPath%");
}

// The payload made by 7zz comes in the same blocks as the builder's own writer makes.
TEST(Mksetup, PayloadLzma2ComesInBlocksOfTheLevel) {
  Sample s;
  // 2,500,000 bytes at 1,048,576 per block make two full blocks and a remainder, hence the three
  // starts asked for below.
  write_file(s.payload + "/big.txt", wordy_text(2500000, 2));
  const std::string setup = s.out + "/setup.exe";
  auto args = s.args(setup);
  args.back() = "1";  // --level 1: blocks of 1 MiB
  const Outcome r = run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Bytes payload = blocks_of(read_file(setup)).payload;
  // 32 is the length of the 7z signature header; the packed data begin right behind it.
  const auto starts = lzma2_block_starts(payload, 32);
  ASSERT_GE(starts.size(), 3u);
  // The starts count uncompressed bytes: 0, 1048576, 2097152 and so on.
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], i << 20);
}

TEST(Mksetup, RebuildsAreByteIdentical) {
  Sample s;
  ASSERT_EQ(run(s.args(s.out + "/a.exe")).exit_code, 0);
  // Times and modes of the inputs differ between checkouts; the package must not.
  auto set_mtime = [](const fs::path& p, time_t t) {
    // The two entries are the access and the modification time; utimensat sets both.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  };
  for (const auto& e : fs::recursive_directory_iterator(s.payload)) {
    set_mtime(e.path(), 1000000000);
    // Only files lose their other permissions: a folder without the execute bit could no longer be
    // entered by the walk or the build.
    if (e.is_regular_file()) fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write);
  }
  // The configuration is packed into an archive of its own, so its times need the same proof as
  // the payload's.
  set_mtime(s.config + "/data.ini", 2000000000);
  ASSERT_EQ(run(s.args(s.out + "/b.exe")).exit_code, 0);
  EXPECT_EQ(read_file(s.out + "/a.exe"), read_file(s.out + "/b.exe"));

  // So are packages with an encrypted payload (the writer's own IVs) and with volumes.
  const std::vector<std::string> pw = {"--payload-password", "pw"};
  // Two builds with one password must agree to the byte, which a randomly drawn IV would prevent.
  ASSERT_EQ(run(s.args(s.out + "/c.exe") + pw).exit_code, 0);
  ASSERT_EQ(run(s.args(s.out + "/d.exe") + pw).exit_code, 0);
  EXPECT_EQ(read_file(s.out + "/c.exe"), read_file(s.out + "/d.exe"));
}

TEST(Mksetup, TheKeyComesFromTheStubUnlessGiven) {
  Sample s;
  // No --key is given, so the password has to come from the KEY resource of this other stub.
  ASSERT_EQ(run(s.args(s.out + "/pe64.exe", fixture("stub64_default.exe"))).exit_code, 0);
  const Blocks b64 = blocks_of(read_file(s.out + "/pe64.exe"));
  EXPECT_EQ(unpack_config(b64.config, md5_text(QVX_DEFAULT_KEY), s.dir / "c64"), 0);

  ASSERT_EQ(run(s.args(s.out + "/other.exe") + std::vector<std::string>{"--key", "Other"}).exit_code, 0);
  const Blocks other = blocks_of(read_file(s.out + "/other.exe"));
  // Failure with the stub's own key shows that --key replaces it, and that the configuration
  // really is encrypted.
  EXPECT_NE(unpack_config(other.config, md5_text("Tk5"), s.dir / "c-tk5"), 0);
  EXPECT_EQ(unpack_config(other.config, md5_text("Other"), s.dir / "c-other"), 0);
}

TEST(Mksetup, VolumesLieBesideThePackage) {
  Sample s;
  const std::string setup = s.out + "/setup.exe";
  const Outcome r = run(s.args(setup) + std::vector<std::string>{"--volume-size", "20000"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const Blocks b = blocks_of(read_file(setup));
  EXPECT_EQ(b.mode, "qvx-1");
  // The mode tag and the configuration stay in the package; only the payload moves out.
  EXPECT_EQ(b.payload, "") << "the payload lies in the volumes only";
  ASSERT_EQ(unpack_config(b.config, md5_text("Tk5"), s.dir / "cfg"), 0);
  // The size is also written into the packed data.ini, where the installer can read it; the source
  // folder's data.ini was not given one.
  EXPECT_EQ(ini::get_value(read_file(s.dir / "cfg/data.ini"), "Zorv软件安装配置", "分卷大小"), "20000");

  // The installer opens <its folder>\<product name>.001 and reads on through .002, ...
  Bytes joined;
  std::size_t count = 0;
  // The number is padded to three digits: count 8 gives "00" and "9", count 9 gives "0" and "10".
  // This holds up to .099.
  for (; fs::exists(s.out + "/" + kProduct + "." + (count < 9 ? "00" : "0") + std::to_string(count + 1)); ++count) {
    const Bytes part = read_file(s.out + "/" + kProduct + "." + (count < 9 ? "00" : "0") + std::to_string(count + 1));
    // The last volume holds the remainder, so the size is an upper bound and not an exact value.
    EXPECT_LE(part.size(), 20000u);
    joined += part;
  }
  // With three volumes at least one lies between the first and the last, so a fault at a middle
  // seam would show.
  ASSERT_GE(count, 3u);
  // Volumes are plain slices without headers of their own; joined in order they are the archive
  // again.
  write_file(s.dir / "joined.7z", joined);
  ASSERT_EQ(run({"7zz", "x", "-o" + (s.dir / "x"), s.dir / "joined.7z"}).exit_code, 0);
  expect_same_tree(s.payload, s.dir / "x");

  // Built again with larger volumes, the volumes of the first build do not linger.
  ASSERT_EQ(run(s.args(setup) + std::vector<std::string>{"--volume-size", "10m"}).exit_code, 0);
  // Ten megabytes hold the whole payload in .001. A .002 left from the first build would no longer
  // belong to it.
  EXPECT_TRUE(fs::exists(s.out + "/" + kProduct + ".001"));
  EXPECT_FALSE(fs::exists(s.out + "/" + kProduct + ".002"));
}

TEST(Mksetup, PayloadPasswordReachesTheInstaller) {
  Sample s;
  const std::string setup = s.out + "/setup.exe";
  // The password has Chinese characters and a blank, so both its encoding and its passing as one
  // argument are tested.
  ASSERT_EQ(run(s.args(setup) + std::vector<std::string>{"--payload-password", U8("口令 1")}).exit_code, 0);
  const Blocks b = blocks_of(read_file(setup));
  write_file(s.dir / "p.7z", b.payload);
  EXPECT_EQ(run({"7zz", "t", "-p" + U8("口令 1"), s.dir / "p.7z"}).exit_code, 0);
  // 7zz ignores a password given for an unencrypted archive, so only this failure proves that the
  // payload is encrypted.
  EXPECT_NE(run({"7zz", "t", "-pwrong", s.dir / "p.7z"}).exit_code, 0);
  ASSERT_EQ(unpack_config(b.config, md5_text("Tk5"), s.dir / "cfg"), 0);
  // It was given as UTF-8 and is compared here with a GBK literal, the encoding of the packed
  // data.ini.
  EXPECT_EQ(ini::get_value(read_file(s.dir / "cfg/data.ini"), "Zorv软件安装配置", "safe"), "口令 1");
}

TEST(Mksetup, ErrorsLeaveNoOutputBehind) {
  Sample s;
  const std::string setup = s.out + "/setup.exe";
  // This package serves as the stub in a case below, and its success shows that the unchanged
  // inputs are good.
  ASSERT_EQ(run(s.args(s.out + "/package.exe")).exit_code, 0);
  write_file(s.dir / "nodata/GUItext.ini", "x");
  // These four bytes are one character, U+1F4E6. Nine characters precede it on the second line, so
  // the message must say 2:10; counting bytes would give column 18.
  write_file(s.dir / "badtext/data.ini", U8("[Zorv软件安装配置]\nZorv软件名称=") + "\xF0\x9F\x93\xA6\n");
  const std::string stub_copy = s.out + "/stub.exe";
  // The case that writes onto its own stub uses this copy, so a failing check cannot destroy the
  // shared fixture.
  write_file(stub_copy, read_file(fixture("stub32_tk5.exe")));

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    std::string env;
  };
  // Gives valid arguments with a single thing changed, so each case can fail for one reason only.
  // A flag already present gets a new value, and an unknown one is appended.
  auto with = [&](const std::string& flag, const std::string& value) {
    std::vector<std::string> a = s.args(setup);
    if (flag == "-o") {
      a[8] = value;
    } else {
      const auto at = std::find(a.begin(), a.end(), flag);
      if (at != a.end()) {
        // The iterator points at the flag; the element after it is its value.
        at[1] = value;
      } else {
        a.insert(a.end(), {flag, value});
      }
    }
    return a;
  };
  std::vector<std::string> onto_stub = with("--stub", stub_copy);
  // Stub and output now name the same file, which the build must refuse before writing.
  onto_stub[8] = stub_copy;
  const Case cases[] = {
      {"missing stub", with("--stub", s.dir / "nowhere.exe"), "stub not found", ""},
      {"missing configuration", with("--config", s.dir / "nowhere"), "configuration folder not found", ""},
      {"missing payload", with("--payload", s.dir / "nowhere"), "payload folder not found", ""},
      {"stub without key", with("--stub", fixture("stub32_nokey.exe")), "has no KEY 250 resource", ""},
      {"configuration without data.ini", with("--config", s.dir / "nodata"), "has no data.ini", ""},
      {"7zz missing", s.args(setup), "7zz not found", "PATH=/nonexistent"},
      {"output is the stub", onto_stub, "is the input " + stub_copy, ""},
      {"output inside the payload", with("-o", s.payload + "/setup.exe"), "lies inside the input folder", ""},
      {"too many volumes", with("--volume-size", "10"), "at most 999 are possible", ""},
      {"text without a GBK form", with("--config", s.dir / "badtext"), "data.ini:2:10: error: character U+1F4E6", ""},
      {"a package as the stub", with("--stub", s.out + "/package.exe"), "already carries package blocks", ""},
      {"signing without a password file", with("--sign", s.dir / "cert.pfx"), "--sign and --pass-file go together", ""},
  };
  for (const Case& c : cases) {
    const std::string output = c.args[8];
    // Some outputs exist beforehand, such as the stub copy. Those must keep their bytes, while the
    // others must not appear.
    const bool existed = fs::exists(output);
    const Bytes before = existed ? read_file(output) : "";
    const Outcome r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, 1) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(fs::exists(output), existed) << c.what;
    if (existed) {
      EXPECT_EQ(read_file(output), before) << c.what;
    }
    // Work folders carry ".mksetup-" in their names and lie beside the output, so its parent
    // folder is searched, which in one case is the payload itself.
    for (const auto& e : fs::directory_iterator(fs::path(output).parent_path())) {
      EXPECT_EQ(e.path().filename().string().find(".mksetup-"), std::string::npos) << c.what << ": " << e.path();
    }
  }
  // The second --level follows the valid one from args. A mistake in usage exits with 2, whereas a
  // failed build exits with 1.
  const Outcome usage = run(s.args(setup) + std::vector<std::string>{"--level", "12"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_FALSE(fs::exists(setup));
}

TEST(Mksetup, AnInterruptedBuildLeavesNothing) {
  Sample s;
  // Enough incompressible data at the highest level to keep 7zz busy for a while.
  std::string noise(24 << 20, '\0');
  std::uint64_t x = 88172645463325252ull;
  for (char& c : noise) {
    // A xorshift generator: its state must not start at zero, or it would stay zero. The fixed
    // seed gives the same noise in each run.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  write_file(s.payload + "/noise.bin", noise);
  const std::string setup = s.out + "/setup.exe";
  std::vector<std::string> args = s.args(setup);
  args.back() = "9";
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the program is
  // spawned; the list ends with a null pointer.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // run() hands back an exit code and so waits for the end; here the process id is needed while
  // the build is going on. posix_spawn returns its error number, with 0 for success.
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  ::usleep(800 * 1000);
  // The signal has to arrive while the build is still working, which is what the noise and level 9
  // are for.
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A process killed by the signal itself would not count as exited. The program must catch it,
  // clean up and leave with 130 on its own.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(fs::is_empty(s.out)) << "no package and no work folder";
}

TEST(Mksetup, ProgressBarOnlyOnATerminal) {
  Sample s;
  std::string cmd;
  // script takes the command as one string for a shell, so each argument is quoted.
  for (const std::string& a : s.args(s.out + "/setup.exe")) cmd += shell_quoted(a) + " ";
  // script runs the command on a pseudo-terminal; -e passes on its exit code, and the typescript
  // goes to /dev/null.
  const Outcome on_tty = run({"script", "-qec", cmd, "/dev/null"});
  ASSERT_EQ(on_tty.exit_code, 0) << on_tty.out;
  // On the pseudo-terminal both output streams arrive together in out, so it does not matter which
  // one the bar uses.
  EXPECT_NE(on_tty.out.find("payload"), std::string::npos) << on_tty.out;
  EXPECT_NE(on_tty.out.find("] "), std::string::npos) << on_tty.out;
  EXPECT_NE(on_tty.out.find('%'), std::string::npos) << on_tty.out;
}

TEST(Mksetup, SignedPackagesKeepTheirBlocks) {
  Sample s;
  const std::string pfx = s.dir / "cert.pfx";
  const std::string pem = s.dir / "cert.pem";
  write_file(s.dir / "pass.txt", "secret");
  // The certificate is self-signed, so the same file can serve as the trusted root when
  // osslsigncode verifies.
  ASSERT_EQ(run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj",
                 "/CN=mksetup test", "-keyout", s.dir / "key.pem", "-out", pem})
                .exit_code,
            0);
  // The container is locked with the text of pass.txt, the same file that mksetup later gets as
  // --pass-file.
  ASSERT_EQ(run({"openssl", "pkcs12", "-export", "-inkey", s.dir / "key.pem", "-in", pem, "-out", pfx,
                 "-passout", "file:" + (s.dir / "pass.txt")})
                .exit_code,
            0);

  ASSERT_EQ(run(s.args(s.out + "/plain.exe")).exit_code, 0);
  const std::vector<std::string> sign = {"--sign", pfx, "--pass-file", s.dir / "pass.txt"};
  // The variable fixes the signing time; the comparison with signed2.exe depends on both builds
  // having the same one.
  const Outcome r = run(s.args(s.out + "/signed.exe") + sign, "SOURCE_DATE_EPOCH=1700000000");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Outcome verify = run({"osslsigncode", "verify", "-CAfile", pem, "-in", s.out + "/signed.exe"});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;

  // The signature goes behind the last block; the installer still finds every block.
  const Blocks plain = blocks_of(read_file(s.out + "/plain.exe"));
  const Blocks signed_blocks = blocks_of(read_file(s.out + "/signed.exe"));
  EXPECT_EQ(signed_blocks.mode, "qvx-1");
  // The unsigned build is the yardstick: signing may append data but must leave the payload and
  // the configuration unchanged.
  EXPECT_EQ(signed_blocks.payload, plain.payload);
  EXPECT_EQ(signed_blocks.config, plain.config);
  EXPECT_EQ(unpack_config(signed_blocks.config, md5_text("Tk5"), s.dir / "cfg"), 0);

  // With a fixed signing time, signed packages are reproducible too.
  ASSERT_EQ(run(s.args(s.out + "/signed2.exe") + sign, "SOURCE_DATE_EPOCH=1700000000").exit_code, 0);
  EXPECT_EQ(read_file(s.out + "/signed.exe"), read_file(s.out + "/signed2.exe"));

  // A signed stub would carry a broken signature once blocks follow it.
  ASSERT_EQ(run({"osslsigncode", "sign", "-pkcs12", pfx, "-readpass", s.dir / "pass.txt", "-in",
                 fixture("stub32_tk5.exe"), "-out", s.dir / "signed-stub.exe"})
                .exit_code,
            0);
  const Outcome signed_stub = run(s.args(s.out + "/from-signed.exe", s.dir / "signed-stub.exe"));
  EXPECT_EQ(signed_stub.exit_code, 1);
  EXPECT_NE(signed_stub.err.find("is signed; use an unsigned stub and --sign"), std::string::npos) << signed_stub.err;

  write_file(s.dir / "wrong.txt", "not the password");
  const Outcome wrong = run(s.args(s.out + "/wrong.exe") + std::vector<std::string>{"--sign", pfx, "--pass-file", s.dir / "wrong.txt"});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_NE(wrong.err.find("signing failed"), std::string::npos);
  // The package must not remain unsigned under the requested name when only the signing fails.
  EXPECT_FALSE(fs::exists(s.out + "/wrong.exe"));
}

}  // namespace
}  // namespace qvx
