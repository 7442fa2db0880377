// Extraction of the selected entries of an opened archive below an output directory.
#pragma once

#include <string>
#include <vector>

#include "archiver/archive.h"
#include "archiver/os.h"
#include "archiver/progress_info.h"
#include "archiver/source.h"

namespace qvx::arc {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Called on the extracting thread; false asks to cancel.
  virtual bool progress(ProgressState state, const ProgressInfo& info) = 0;
};

// A file or directory that could not be written, with the system's code for the reason (0 when
// the reason lies in the archive, such as a CRC mismatch).
struct Failure {
  Code code = Code::ok;
  std::uint32_t system_error = 0;
  std::u16string path;  // as the progress reports show it (below display_root)
};

struct ExtractRequest {
  os::Path root;               // from os::output_root, already created
  std::u16string display_root; // the output directory as the caller wrote it (progress texts)
  bool flat = false;
  std::vector<std::u16string> includes;
  std::vector<std::u16string> excludes;
  std::vector<Failure>* failures = nullptr;  // receives every file that could not be written
};

// Writes every selected entry. A folder that fails (unknown method, wrong password, corrupt data)
// loses its remaining entries and the others go on; a file that fails its CRC, or that cannot be
// written to its end (disk full, in use), is deleted and listed in req.failures. Gives
// the first failure, or user_cancel at once when the sink asks to stop (the partial file
// deleted). Anti items and links are never acted on.
[[nodiscard]] Code extract_archive(const Archive& a, DecodeContext& ctx, const ExtractRequest& req, ProgressSink* sink);

}  // namespace qvx::arc
