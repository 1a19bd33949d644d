// The compressors by format, and whole streams one part at a time.
#include "core/files/compress/file_compressor.h"

#include <zlib.h>
#include <zstd.h>

#include "core/base/failure.h"
#include "core/files/compress/gzip_blocks.h"
#include "core/files/compress/zstd_stream.h"

namespace varkello {

void FailToCompress(const std::string& reason) { throw Failure("cannot compress: " + reason); }

std::unique_ptr<FileCompressor> MakeFileCompressor(const Compression& compression) {
  switch (compression.format) {
    case Compression::Format::none:
      return nullptr;
    case Compression::Format::gzip:
      return std::make_unique<GzipBlocks>(compression.level);
    case Compression::Format::zstd:
      return std::make_unique<ZstdStream>(compression.level);
  }
  return nullptr;
}

// One context kept for all the parts: a part costs no set-up of its own.
struct WholeStreamCompressor::State {
  Compression compression;
  z_stream gzip{};
  bool gzipReady = false;
  ZSTD_CCtx* zstd = nullptr;
  std::string output;

  ~State() {
    if (gzipReady) deflateEnd(&gzip);
    ZSTD_freeCCtx(zstd);
  }
};

WholeStreamCompressor::WholeStreamCompressor(const Compression& compression)
    : state_(std::make_unique<State>()) {
  state_->compression = compression;
  const int level = compression.level;
  if (compression.format == Compression::Format::gzip) {
    // 15 + 16: a window of 32 KiB, with the gzip header and trailer.
    if (deflateInit2(&state_->gzip, level == 0 ? Z_DEFAULT_COMPRESSION : level, Z_DEFLATED, 15 + 16,
                     8, Z_DEFAULT_STRATEGY) != Z_OK) {
      FailToCompress("deflateInit2 failed");
    }
    state_->gzipReady = true;
  } else if (compression.format == Compression::Format::zstd) {
    state_->zstd = ZSTD_createCCtx();
    if (state_->zstd == nullptr) FailToCompress("out of memory");
    ZSTD_CCtx_setParameter(state_->zstd, ZSTD_c_compressionLevel,
                           level == 0 ? ZSTD_CLEVEL_DEFAULT : level);
    ZSTD_CCtx_setParameter(state_->zstd, ZSTD_c_checksumFlag, 1);
  }
}

WholeStreamCompressor::~WholeStreamCompressor() = default;

std::string_view WholeStreamCompressor::Compress(std::string_view bytes) {
  std::string& output = state_->output;
  if (state_->compression.format == Compression::Format::zstd) {
    output.resize(ZSTD_compressBound(bytes.size()));
    const std::size_t made =
        ZSTD_compress2(state_->zstd, output.data(), output.size(), bytes.data(), bytes.size());
    if (ZSTD_isError(made)) FailToCompress(ZSTD_getErrorName(made));
    return std::string_view(output.data(), made);
  }
  if (state_->compression.format != Compression::Format::gzip) return bytes;
  z_stream& stream = state_->gzip;
  deflateReset(&stream);
  output.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
    FailToCompress(stream.msg != nullptr ? stream.msg : "deflate failed");
  }
  return std::string_view(output.data(), output.size() - stream.avail_out);
}

}  // namespace varkello
