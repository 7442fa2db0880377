// sevenzip: the archive engine from the command line, through the same entry point as the DLL.
//   sevenzip [--progress] "COMMAND TEXT"
// The command text is taken in the terminal's UTF-8 and handed to the engine as GBK, as the DLL
// receives it. Exit 0 on success; otherwise the files that could not be written and then the
// API's return value in hex on stderr, and exit 1.
// --progress prints each callback: state, item size, written bytes, destination path.
#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/engine.h"
#include "platform/text_convert.h"

namespace {

class PrintingSink final : public qvx::arc::ProgressSink {
 public:
  bool progress(qvx::arc::ProgressState state, const qvx::arc::ProgressInfo& info) override {
    std::string dest = qvx::gbk_to_utf8(info.destination());
    std::printf("%u %u %u %s\n", static_cast<unsigned>(state), info.item_size(), info.written(), dest.c_str());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool progress = argc == 3 && std::strcmp(argv[1], "--progress") == 0;
  if (argc != 2 && !progress) {
    std::fprintf(stderr, "usage: sevenzip [--progress] \"COMMAND TEXT\"\n");
    return 2;
  }
  std::string gbk;
  if (!qvx::utf8_to_gbk(argv[argc - 1], gbk)) {
    std::fprintf(stderr, "sevenzip: the command text has characters without a GBK form\n");
    return 2;
  }
  PrintingSink sink;
  std::vector<qvx::arc::Failure> failures;
  qvx::arc::Code c = qvx::arc::run_command(gbk, progress ? &sink : nullptr, &failures);
  std::fflush(stdout);
  if (c == qvx::arc::Code::ok) return 0;
  // Each file that could not be written (code, errno, path), then the return value last.
  for (const auto& f : failures) {
    std::fprintf(stderr, "%s: %#x, errno %u\n", qvx::gbk_to_utf8(qvx::utf16_to_gbk(f.path)).c_str(),
                 static_cast<unsigned>(f.code), f.system_error);
  }
  std::fprintf(stderr, "%#x\n", static_cast<unsigned>(c));
  return 1;
}
