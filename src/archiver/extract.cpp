#include "archiver/extract.h"

#include <algorithm>
#include <set>

#include "7zCrc.h"
#include "archiver/name_match.h"
#include "archiver/safe_path.h"
#include "platform/text_convert.h"

namespace qvx::arc {
namespace {

constexpr std::size_t kChunk = 1u << 18;           // also the spacing of progress reports
constexpr std::uint32_t kUnixExtension = 0x8000;
constexpr std::uint32_t kReparsePoint = 0x400;
constexpr std::uint32_t kUnixTypeMask = 0170000, kUnixLink = 0120000;

bool is_link(const Entry& e) {
  if (!e.attrib) return false;
  std::uint32_t a = *e.attrib;
  if ((a & kUnixExtension) && ((a >> 16) & kUnixTypeMask) == kUnixLink) return true;
  return (a & kReparsePoint) != 0;
}

const char* method_name(const Folder& f) {
  // The coder nearest the data names the folder, as listings show it.
  const Coder& c = f.coders[f.main_out < f.coders.size() ? f.main_out : 0];
  switch (c.method) {
    case method::kCopy: return "Copy";
    case method::kLzma: return "LZMA";
    case method::kLzma2: return "LZMA2";
    case method::kPpmd: return "PPMd";
    case method::kBcj: return "BCJ";
    case method::kBcj2: return "BCJ2";
    case method::kArm64: return "ARM64";
    case method::kDelta: return "Delta";
    case method::kAes: return "7zAES";
    default: return "";
  }
}

class Extractor {
 public:
  Extractor(const Archive& a, DecodeContext& ctx, const ExtractRequest& req, ProgressSink* sink)
      : a_(a), ctx_(ctx), req_(req), sink_(sink), folder_failed_(a.streams.folders.size(), false) {
    display_root_ = req.display_root;
    if (!display_root_.empty() && display_root_.back() != u'\\' && display_root_.back() != u'/')
      display_root_ += os::kSeparator;
  }

  Code run() {
    if (!buf_.allocate(ctx_.memory, kChunk)) return Code::no_memory;
    // While a decoder waits for its threads, the entry being written is reported again with
    // unchanged figures: the caller's window keeps answering, and may cancel.
    ctx_.keep_alive = [this] {
      if (!in_file_ || cancelled_) return !cancelled_;
      cancelled_ = !report(kInProcess);
      return !cancelled_;
    };
    Code c = run_entries();
    ctx_.keep_alive = nullptr;
    return c;
  }

  Code run_entries() {
    for (std::size_t i = 0; i < a_.entries.size(); ++i) {
      const Entry& e = a_.entries[i];
      if (e.is_anti || is_link(e) || !name_selected(req_.includes, req_.excludes, e.name)) continue;
      auto parts = safe_path_parts(e.name);
      if (req_.flat) {
        if (e.is_dir || parts.empty()) continue;
        parts.erase(parts.begin(), parts.end() - 1);
      }
      if (parts.empty()) continue;
      Code c = e.is_dir ? extract_directory(e, parts) : extract_file(e, parts);
      in_file_ = false;
      if (c == Code::user_cancel || cancelled_) return Code::user_cancel;
    }
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) {
      const Entry& e = a_.entries[it->first];
      if (e.attrib) os::set_attributes(it->second, *e.attrib, true);
      if (e.mtime) os::set_directory_time(it->second, *e.mtime);
    }
    if (sink_) {
      info_.clear();
      (void)sink_->progress(kEnd, info_);
    }
    return first_error_;
  }

 private:
  void record(Code c) {
    if (first_error_ == Code::ok) first_error_ = c;
  }

  // Records a failure of the file or directory being worked on; system_error is read from the
  // failing call before anything else runs.
  void record_item(Code c, std::uint32_t system_error) {
    record(c);
    if (req_.failures) req_.failures->push_back({c, system_error, shown_});
  }

  os::Path join(const std::vector<std::u16string>& parts, std::size_t n) const {
    os::Path p = req_.root;
    for (std::size_t i = 0; i < n; ++i) {
      p += os::kSeparator;
      p += parts[i];
    }
    return p;
  }

  // Creates the first n parts below the root; a file or link in the way is an error, never
  // followed.
  bool make_dirs(const std::vector<std::u16string>& parts, std::size_t n) {
    os::Path p = req_.root;
    for (std::size_t i = 0; i < n; ++i) {
      p += os::kSeparator;
      p += parts[i];
      if (known_dirs_.count(p)) continue;
      os::Kind k = os::kind_of(p);
      if (k == os::Kind::missing ? !os::make_directory(p) : k != os::Kind::directory) return false;
      known_dirs_.insert(p);
    }
    return true;
  }

  bool report(ProgressState s) { return !sink_ || sink_->progress(s, info_); }

  void begin_info(const Entry& e, const std::vector<std::u16string>& parts, std::uint64_t size) {
    info_.clear();
    info_.set_sizes(size, 0);
    shown_ = display_root_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) shown_ += os::kSeparator;
      shown_ += parts[i];
    }
    info_.set_source(utf16_to_gbk(e.name));
    info_.set_destination(utf16_to_gbk(shown_));
    std::uint64_t packed = 0;
    std::uint32_t crc = 0;
    const char* method = "";
    if (e.has_stream) {
      const Folder& f = a_.streams.folders[e.folder];
      if (f.num_substreams == 1)
        for (std::size_t k = 0; k < f.packed_inputs.size(); ++k) packed += a_.streams.pack[f.first_pack + k].size;
      crc = a_.streams.substreams[e.substream].crc.value_or(0);
      method = method_name(f);
    }
    info_.set_details(packed, crc, e.attrib.value_or(e.is_dir ? 0x10 : 0), e.mtime.value_or(0), method);
  }

  Code extract_directory(const Entry& e, const std::vector<std::u16string>& parts) {
    begin_info(e, parts, 0);
    if (!report(kBegin)) return Code::user_cancel;
    if (!make_dirs(parts, parts.size())) {
      record_item(Code::make_directory, os::last_error());
      return Code::make_directory;
    }
    dirs_.emplace_back(static_cast<std::size_t>(&e - a_.entries.data()), join(parts, parts.size()));
    return Code::ok;
  }

  // Brings the current folder decoder to the start of the entry's stream. False when the folder
  // cannot deliver it (its failure is already recorded).
  bool seek_stream(const Entry& e) {
    if (folder_failed_[e.folder]) return false;
    const Folder& f = a_.streams.folders[e.folder];
    std::uint32_t index = e.substream - f.first_substream;
    if (!src_ || folder_ != e.folder || index < next_) {
      src_.reset();
      Code c = make_folder_source(a_.streams, e.folder, ctx_, src_);
      if (failed(c)) return fail_folder(e.folder, c);
      folder_ = e.folder;
      next_ = 0;
    }
    while (next_ < index) {
      std::uint64_t left = a_.streams.substreams[f.first_substream + next_].size;
      while (left > 0) {
        std::size_t got = 0;
        Code c = src_->read(buf_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)), got);
        if (failed(c) || got == 0) return fail_folder(e.folder, failed(c) ? c : Code::file_crc);
        left -= got;
      }
      ++next_;
    }
    return true;
  }

  bool fail_folder(std::uint32_t folder, Code c) {
    folder_failed_[folder] = true;
    src_.reset();
    record(data_error(folder, c));
    return false;
  }

  Code data_error(std::uint32_t folder, Code c) const {
    // A wrong password is only visible as corrupt data.
    return c == Code::file_crc && a_.streams.folders[folder].uses(method::kAes) ? Code::password : c;
  }

  // A file being written: removed again unless it is kept, so no half-written or corrupt file
  // is ever left behind.
  struct PartialFile {
    std::unique_ptr<os::OutFile> out;
    os::Path path;
    ~PartialFile() { discard(); }
    void discard() {
      if (!out) return;
      out.reset();
      (void)os::remove_file(path);
    }
  };

  Code extract_file(const Entry& e, const std::vector<std::u16string>& parts) {
    std::uint64_t size = e.has_stream ? a_.streams.substreams[e.substream].size : 0;
    begin_info(e, parts, size);
    if (!report(kBegin)) return Code::user_cancel;
    in_file_ = true;
    if (e.has_stream && !seek_stream(e)) return Code::ok;  // recorded with its folder
    PartialFile file;
    file.path = join(parts, parts.size());
    if (!make_dirs(parts, parts.size() - 1)) record_item(Code::make_directory, os::last_error());
    else if (!(file.out = os::create_file(file.path))) record_item(Code::cannot_write, os::last_error());
    // Without a file the stream is still read, so the folder stays in step for later entries.
    std::uint32_t crc = CRC_INIT_VAL;
    std::uint64_t written = 0, reported = 0;
    bool reported_any = false;
    while (written < size) {
      std::size_t got = 0;
      Code c = src_->read(buf_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size - written, kChunk)), got);
      if (failed(c) || got == 0) {
        file.discard();
        if (c == Code::user_cancel) return c;
        fail_folder(e.folder, failed(c) ? c : Code::file_crc);
        return Code::ok;
      }
      crc = CrcUpdate(crc, buf_.data(), got);
      if (file.out && !file.out->write(buf_.data(), got)) {
        const std::uint32_t why = os::last_error();
        file.discard();
        record_item(Code::cannot_write, why);
      }
      written += got;
      if (written - reported >= kChunk) {
        reported = written;
        reported_any = true;
        info_.set_written(written);
        if (!report(kInProcess)) return Code::user_cancel;
      }
    }
    if (e.has_stream) ++next_;
    if (!reported_any || reported != written) {
      info_.set_written(written);
      if (!report(kInProcess)) return Code::user_cancel;
    }
    if (!file.out) return Code::ok;
    const auto expected = e.has_stream ? a_.streams.substreams[e.substream].crc : std::optional<std::uint32_t>{};
    if (expected && CRC_GET_DIGEST(crc) != *expected) {
      file.discard();
      record_item(data_error(e.folder, Code::file_crc), 0);
      return Code::ok;
    }
    auto out = std::move(file.out);
    if (!out->finish(e.mtime)) {
      const std::uint32_t why = os::last_error();
      (void)os::remove_file(file.path);
      record_item(Code::cannot_write, why);
      return Code::ok;
    }
    if (e.attrib) os::set_attributes(file.path, *e.attrib, false);
    return Code::ok;
  }

  const Archive& a_;
  DecodeContext& ctx_;
  const ExtractRequest& req_;
  ProgressSink* sink_;
  std::u16string display_root_;
  ProgressInfo info_;
  std::u16string shown_;  // the entry being worked on, as reported
  Buffer buf_;
  Code first_error_ = Code::ok;
  std::vector<bool> folder_failed_;
  SourcePtr src_;
  std::uint32_t folder_ = 0;
  std::uint32_t next_ = 0;  // index, inside the current folder, of the next stream to read
  std::set<os::Path> known_dirs_;
  std::vector<std::pair<std::size_t, os::Path>> dirs_;
  bool in_file_ = false;    // a file's begin was reported and its end not yet
  bool cancelled_ = false;  // the sink asked to stop while a decoder waited
};

}  // namespace

Code extract_archive(const Archive& a, DecodeContext& ctx, const ExtractRequest& req, ProgressSink* sink) {
  Extractor x(a, ctx, req, sink);
  return x.run();
}

}  // namespace qvx::arc
