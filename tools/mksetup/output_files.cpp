/*
 * Makes hidden work folders beside an output, renames finished files out of them, and reads whole
 * files. write_file_atomically() joins the steps: it fills a file in a fresh WorkFolder and
 * renames it over the target, and the folder's destructor clears up after success and failure
 * alike. The signal handler and interrupted() share one flag, which long work has to poll, since
 * the handled signals no longer end the process.
 */
#include "output_files.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qvx::mksetup {
namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) { g_interrupted = 1; }

// Absolute, so that programs started in another folder find the work files too.
std::string folder_of(const std::string& path) {
  std::error_code ec;
  const fs::path parent = fs::absolute(path, ec).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

Result<WorkFolder> WorkFolder::beside(const std::string& output) {
  // mkdtemp replaces the six X in place, so templ then holds the real name, such as
  // /out/.setup.exe.mksetup-a1B2c3.
  std::string templ = folder_of(output) + "/." + fs::path(output).filename().string() + ".mksetup-XXXXXX";
  if (!::mkdtemp(templ.data())) {
    return fail("cannot create a work folder beside " + output + ": " + std::strerror(errno));
  }
  return WorkFolder(templ);
}

WorkFolder::~WorkFolder() {
  // A moved-from object has an empty path and must delete nothing.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void install_interrupt_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns and the flag is seen
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

Result<> move_into_place(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return fail("cannot write " + to + ": " + std::strerror(errno));
  }
  return {};
}

Result<> write_file_atomically(const std::string& path, std::string_view bytes) {
  auto work = WorkFolder::beside(path);
  if (!work) return std::unexpected(work.error());
  const std::string tmp = work->file("new");
  {
    std::ofstream f(tmp, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may fail to reach the disk only now.
    f.close();
    if (!f) return fail("cannot write " + path);
  }
  return move_into_place(tmp, path);
}

Result<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail("cannot read " + path + ": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return fail("cannot read " + path);
  return bytes;
}

}  // namespace qvx::mksetup
