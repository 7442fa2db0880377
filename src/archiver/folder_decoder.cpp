// Builds the decoder of one folder from its coders and bind pairs, starting at the unbound
// output and walking towards the pack streams.
#include <algorithm>

#include "archiver/os.h"
#include "archiver/source.h"

namespace qvx::arc {
namespace {

bool supported(const Coder& c) {
  if (!c.method_known_size || c.num_out != 1) return false;
  switch (c.method) {
    case method::kCopy:
    case method::kLzma:
    case method::kLzma2:
    case method::kPpmd:
    case method::kBcj:
    case method::kArm64:
    case method::kDelta:
    case method::kAes:
      return c.num_in == 1;
    case method::kBcj2:
      return c.num_in == 4;
    default:
      return false;
  }
}

class GraphBuilder {
 public:
  GraphBuilder(const StreamsInfo& s, const Folder& f, DecodeContext& ctx) : s_(s), f_(f), ctx_(ctx) {
    std::uint32_t in = 0;
    for (const auto& c : f.coders) {
      in_start_.push_back(in);
      in += c.num_in;
    }
    used_out_.assign(f.unpack_sizes.size(), false);
    used_in_.assign(in, false);
  }

  Code build(std::uint32_t out_index, SourcePtr& out, unsigned depth) {
    // With one output per coder (checked before), output i belongs to coder i.
    if (out_index >= f_.coders.size() || used_out_[out_index] || depth > kMaxCoders) return Code::header_broken;
    used_out_[out_index] = true;
    const Coder& c = f_.coders[out_index];
    std::vector<SourcePtr> inputs;
    for (std::uint32_t k = 0; k < c.num_in; ++k) {
      std::uint32_t in_index = in_start_[out_index] + k;
      if (used_in_[in_index]) return Code::header_broken;
      used_in_[in_index] = true;
      SourcePtr src;
      auto bind = std::find_if(f_.binds.begin(), f_.binds.end(), [&](const BindPair& b) { return b.in_index == in_index; });
      if (bind != f_.binds.end()) {
        // BCJ2's main stream, most of the folder's work, decodes ahead on a thread of its own
        // when there is a second processor. Whatever is built below it then runs on that
        // thread, so it gets no keep-alive: only the thread that reads calls back.
        const bool ahead = ctx_.read_ahead && c.method == method::kBcj2 && k == 0 && os::processor_count() > 1;
        std::function<bool()> keep_alive = ctx_.keep_alive;
        if (ahead) ctx_.keep_alive = nullptr;
        Code r = build(bind->out_index, src, depth + 1);
        ctx_.keep_alive = keep_alive;
        if (!failed(r) && ahead) r = make_read_ahead(std::move(src), keep_alive, ctx_.memory, src);
        if (failed(r)) return r;
      } else {
        auto packed = std::find(f_.packed_inputs.begin(), f_.packed_inputs.end(), in_index);
        if (packed == f_.packed_inputs.end()) return Code::header_broken;
        std::size_t p = f_.first_pack + static_cast<std::size_t>(packed - f_.packed_inputs.begin());
        if (p >= s_.pack.size()) return Code::header_broken;
        (void)make_pack_source(ctx_.in, s_.pack[p], src);
      }
      inputs.push_back(std::move(src));
    }
    std::uint64_t size = f_.unpack_sizes[out_index];
    switch (c.method) {
      case method::kCopy: return make_copy(std::move(inputs[0]), size, out);
      case method::kLzma: return make_lzma(c, std::move(inputs[0]), size, ctx_, out);
      case method::kLzma2: return make_lzma2(c, std::move(inputs[0]), size, ctx_, out);
      case method::kPpmd: return make_ppmd(c, std::move(inputs[0]), size, ctx_, out);
      case method::kAes: return make_aes(c, std::move(inputs[0]), size, ctx_, out);
      case method::kBcj2: return make_bcj2(std::move(inputs), size, ctx_, out);
      default: return make_branch_filter(c, std::move(inputs[0]), size, ctx_, out);
    }
  }

 private:
  const StreamsInfo& s_;
  const Folder& f_;
  DecodeContext& ctx_;
  std::vector<std::uint32_t> in_start_;
  std::vector<bool> used_out_, used_in_;
};

}  // namespace

Code make_folder_source(const StreamsInfo& s, std::size_t folder, DecodeContext& ctx, SourcePtr& out) {
  const Folder& f = s.folders[folder];
  for (const auto& c : f.coders)
    if (!supported(c)) return Code::not_support;
  if (f.unpack_sizes.size() != f.coders.size()) return Code::header_broken;
  if (f.uses(method::kAes) && !ctx.password) return Code::password;
  GraphBuilder g(s, f, ctx);
  return g.build(f.main_out, out, 0);
}

}  // namespace qvx::arc
