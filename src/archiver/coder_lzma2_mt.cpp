// LZMA2 written in independent blocks, decoded on several threads by 7-Zip's own block decoder
// (Lzma2DecMt over MtDec). That decoder pushes its output to a stream while the engine pulls, so
// it runs on a thread of its own and hands each finished stretch of output over in order: the
// writer waits until read() has copied the stretch out, so no second copy of a block is made.
//
// Memory: each worker thread holds the block it decodes (at most block_max bytes of output) and
// that block's packed bytes; a block larger than block_max sends the rest of the stream to the
// decoder's single-thread path (the full dictionary and a 1 MiB input buffer). Everything is
// drawn from the budget.
#include <atomic>
#include <cstring>

#include "Lzma2DecMt.h"
#include "Threads.h"
#include "archiver/source.h"
#include "archiver/thread_wait.h"

namespace qvx::arc {
namespace {

class ParallelLzma2Source final : public Source {
 public:
  ParallelLzma2Source(SourcePtr in, std::uint64_t size, MemoryBudget& m, std::function<bool()> keep_alive)
      : in_(std::move(in)), size_(size), m_(m), keep_alive_(std::move(keep_alive)) {
    in_vt_.vt.Read = &ParallelLzma2Source::in_read;
    in_vt_.self = this;
    out_vt_.vt.Write = &ParallelLzma2Source::out_write;
    out_vt_.self = this;
  }

  ~ParallelLzma2Source() override {
    // A writer waiting for read() (or about to) gives up and the decoder winds down.
    cancel_ = true;
    worker_.stop();
    if (dec_) Lzma2DecMt_Destroy(dec_);
  }

  Code start(std::uint8_t prop, unsigned threads, std::size_t block_max) {
    prop_ = prop;
    Lzma2DecMtProps_Init(&props_);
    props_.numThreads = threads;
    props_.outBlockMax = block_max;
    props_.inBlockMax = block_max + block_max / 16;
    props_.inBufSize_MT = kStreamBuffer;
    dec_ = Lzma2DecMt_Create(m_.sz_alloc(), m_.sz_alloc());
    if (!dec_) return Code::no_memory;
    return worker_.start(&ParallelLzma2Source::run, this) ? Code::ok : Code::no_memory;
  }

  Code read(std::uint8_t* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (failed(error_)) return error_;
    for (;;) {
      if (chunk_left_ > 0) {
        got = std::min(n, chunk_left_);
        std::memcpy(buf, chunk_, got);
        chunk_ += got;
        chunk_left_ -= got;
        if (chunk_left_ == 0) (void)Event_Set(&worker_.to_producer);  // the writer may reuse its block now
        return Code::ok;
      }
      if (finished_) return error_ = outcome();
      bool stopped = false;
      if (!wait_for(worker_.to_reader, keep_alive_, stopped)) return error_ = stopped ? Code::user_cancel : Code::no_memory;
      // The writer posted a stretch (posted_len > 0) or ended (posted_finished set before the signal).
      if (posted_finished_) {
        finished_ = true;
      } else {
        if (posted_len_ > size_ - delivered_) return error_ = Code::file_crc;
        chunk_ = posted_;
        chunk_left_ = posted_len_;
        delivered_ += posted_len_;
      }
    }
  }

 private:
  struct InVt {
    ISeqInStream vt;
    ParallelLzma2Source* self;
  };
  struct OutVt {
    ISeqOutStream vt;
    ParallelLzma2Source* self;
  };

  // Called by the decoder's threads one at a time (the decoder passes the right to read along).
  static SRes in_read(ISeqInStreamPtr p, void* buf, size_t* size) {
    ParallelLzma2Source* self = reinterpret_cast<const InVt*>(p)->self;
    std::size_t got = 0;
    Code c = self->in_->read(static_cast<std::uint8_t*>(buf), *size, got);
    *size = got;
    if (failed(c)) {
      self->input_error_ = c;
      return SZ_ERROR_READ;
    }
    return SZ_OK;
  }

  // Called in stream order by whichever thread finished the next block.
  static size_t out_write(ISeqOutStreamPtr p, const void* data, size_t size) {
    ParallelLzma2Source* self = reinterpret_cast<const OutVt*>(p)->self;
    if (size == 0) return 0;
    if (self->cancel_) return 0;
    self->posted_ = static_cast<const std::uint8_t*>(data);
    self->posted_len_ = size;
    if (Event_Set(&self->worker_.to_reader) != 0 || Event_Wait(&self->worker_.to_producer) != 0) return 0;
    return self->cancel_ ? 0 : size;
  }

  static THREAD_FUNC_DECL run(void* param) {
    auto* self = static_cast<ParallelLzma2Source*>(param);
    UInt64 in_processed = 0;
    int is_mt = 0;
    // finishMode 0: the stream need not end exactly at the size, as with the single-thread path.
    self->result_ = Lzma2DecMt_Decode(self->dec_, self->prop_, &self->props_, &self->out_vt_.vt, &self->size_, 0,
                                      &self->in_vt_.vt, &in_processed, &is_mt, nullptr);
    self->posted_finished_ = true;
    (void)Event_Set(&self->worker_.to_reader);
    return THREAD_FUNC_RET_ZERO;
  }

  Code outcome() const {
    if (failed(input_error_)) return input_error_;
    if (result_ == SZ_ERROR_MEM) return Code::no_memory;
    if (result_ != SZ_OK || delivered_ != size_) return Code::file_crc;
    return Code::ok;
  }

  SourcePtr in_;
  UInt64 size_;
  MemoryBudget& m_;
  // A copy: a source read on another thread is made with none, whatever the context has later.
  const std::function<bool()> keep_alive_;
  std::uint8_t prop_ = 0;
  CLzma2DecMtProps props_{};
  CLzma2DecMtHandle dec_ = nullptr;
  InVt in_vt_;
  OutVt out_vt_;
  // to_reader: a stretch was posted or the decoder ended; to_producer: read() took the stretch, or
  // stop.
  ProducerThread worker_;
  std::atomic<bool> cancel_ = false;

  // Written by the decoder's side before it signals to_reader, read by read() after the wait.
  const std::uint8_t* posted_ = nullptr;
  std::size_t posted_len_ = 0;
  bool posted_finished_ = false;
  SRes result_ = SZ_OK;
  Code input_error_ = Code::ok;

  // read()'s side.
  const std::uint8_t* chunk_ = nullptr;
  std::size_t chunk_left_ = 0;
  std::uint64_t delivered_ = 0;
  bool finished_ = false;
  Code error_ = Code::ok;
};

}  // namespace

Code make_parallel_lzma2(std::uint8_t prop, SourcePtr in, std::uint64_t size, unsigned threads,
                         std::size_t block_max, DecodeContext& ctx, SourcePtr& out) {
  auto s = std::make_unique<ParallelLzma2Source>(std::move(in), size, ctx.memory, ctx.keep_alive);
  Code r = s->start(prop, threads, block_max);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
