// zstd through libzstd's streaming interface, on its own worker threads.
#include "core/files/compress/zstd_stream.h"

#include <unistd.h>
#include <zstd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/base/signals_blocked.h"
#include "core/base/worker_pool.h"
#include "core/files/compress/file_compressor.h"

namespace varkello {
namespace {

void Check(std::size_t result) {
  if (ZSTD_isError(result)) FailToCompress(ZSTD_getErrorName(result));
}

// Contexts kept from file to file: one with workers starts their threads and fills their
// buffers, which a run of many files would otherwise pay for again with each.
class IdleContexts {
 public:
  ~IdleContexts() {
    for (ZSTD_CCtx* context : idle_) ZSTD_freeCCtx(context);
  }
  ZSTD_CCtx* Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // A child forked from the process that kept them has none of their workers' threads.
      if (owner_ != ::getpid()) {
        idle_.clear();
        owner_ = ::getpid();
      }
      if (!idle_.empty()) {
        ZSTD_CCtx* context = idle_.back();
        idle_.pop_back();
        return context;
      }
    }
    return ZSTD_createCCtx();
  }
  void Give(ZSTD_CCtx* context) {
    // A stream left unfinished (a failure, a stop) is dropped, not carried into the next file.
    ZSTD_CCtx_reset(context, ZSTD_reset_session_only);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < 2) {
      idle_.push_back(context);
      return;
    }
    ZSTD_freeCCtx(context);
  }

 private:
  std::mutex mutex_;
  pid_t owner_ = ::getpid();
  std::vector<ZSTD_CCtx*> idle_;
};

IdleContexts& Idle() {
  static IdleContexts contexts;
  return contexts;
}

std::size_t GiveBack(ZSTD_CCtx* context) {
  Idle().Give(context);
  return 0;
}

}  // namespace

ZstdStream::ZstdStream(int level)
    : context_(Idle().Take(), &GiveBack), buffer_(ZSTD_CStreamOutSize(), '\0') {
  if (!context_) FailToCompress("out of memory");
  Check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel,
                               level == 0 ? ZSTD_CLEVEL_DEFAULT : level));
  Check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_checksumFlag, 1));
  if (WorkerPool::Workers() > 1) {
    // Jobs of 512 KiB, the least it takes: a file of a few MiB is shared out, and the wait for
    // the last job as each file ends is short;
    // a library built without threads refuses the workers and compresses on this one.
    if (!ZSTD_isError(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_nbWorkers,
                                             static_cast<int>(WorkerPool::Workers())))) {
      static_cast<void>(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_jobSize, 512 << 10));
    }
  }
}

std::size_t ZstdStream::Step(ZSTD_outBuffer& made, ZSTD_inBuffer& in, ZSTD_EndDirective end) {
  if (started_) return ZSTD_compressStream2(context_.get(), &made, &in, end);
  // The first step starts the context's workers, which take no signal.
  started_ = true;
  const SignalsBlocked forTheWorkers;
  return ZSTD_compressStream2(context_.get(), &made, &in, end);
}

void ZstdStream::Add(std::string_view bytes, const CompressedOut& out) {
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  while (in.pos < in.size) {
    ZSTD_outBuffer made{buffer_.data(), buffer_.size(), 0};
    Check(Step(made, in, ZSTD_e_continue));
    if (made.pos > 0) out(std::string_view(buffer_.data(), made.pos));
  }
}

void ZstdStream::Finish(const CompressedOut& out) {
  ZSTD_inBuffer none{nullptr, 0, 0};
  for (;;) {
    ZSTD_outBuffer made{buffer_.data(), buffer_.size(), 0};
    const std::size_t left = Step(made, none, ZSTD_e_end);
    Check(left);
    if (made.pos > 0) out(std::string_view(buffer_.data(), made.pos));
    if (left == 0) return;
  }
}

}  // namespace varkello
