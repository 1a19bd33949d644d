// zstd through libzstd's streaming interface, on its own worker threads.
#include <zstd.h>

#include <memory>

#include "core/base/worker_pool.h"
#include "core/files/compress/file_compressor.h"
#include "core/files/compress/zstd_stream.h"

namespace varkello {
namespace {

void Check(std::size_t result) {
  if (ZSTD_isError(result)) FailToCompress(ZSTD_getErrorName(result));
}

}  // namespace

ZstdStream::ZstdStream(int level)
    : context_(ZSTD_createCCtx(), &ZSTD_freeCCtx), buffer_(ZSTD_CStreamOutSize(), '\0') {
  if (!context_) FailToCompress("out of memory");
  Check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel,
                               level == 0 ? ZSTD_CLEVEL_DEFAULT : level));
  Check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_checksumFlag, 1));
  if (WorkerPool::Workers() > 1) {
    // Jobs of 1 MiB, the least it takes, so that a file of a few MiB is already shared out;
    // a library built without threads refuses the workers and compresses on this one.
    if (!ZSTD_isError(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_nbWorkers,
                                             static_cast<int>(WorkerPool::Workers())))) {
      static_cast<void>(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_jobSize, 1 << 20));
    }
  }
}

void ZstdStream::Add(std::string_view bytes, const CompressedOut& out) {
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  while (in.pos < in.size) {
    ZSTD_outBuffer made{buffer_.data(), buffer_.size(), 0};
    Check(ZSTD_compressStream2(context_.get(), &made, &in, ZSTD_e_continue));
    if (made.pos > 0) out(std::string_view(buffer_.data(), made.pos));
  }
}

void ZstdStream::Finish(const CompressedOut& out) {
  ZSTD_inBuffer none{nullptr, 0, 0};
  for (;;) {
    ZSTD_outBuffer made{buffer_.data(), buffer_.size(), 0};
    const std::size_t left = ZSTD_compressStream2(context_.get(), &made, &none, ZSTD_e_end);
    Check(left);
    if (made.pos > 0) out(std::string_view(buffer_.data(), made.pos));
    if (left == 0) return;
  }
}

}  // namespace varkello
