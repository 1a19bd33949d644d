// zstd, streaming; libzstd shares a file's bytes out to its own workers.
#pragma once

#include <zstd.h>

#include <memory>
#include <string>

#include "core/files/compress/file_compressor.h"

namespace varkello {

class ZstdStream final : public FileCompressor {
 public:
  explicit ZstdStream(int level);

  void Add(std::string_view bytes, const CompressedOut& out) override;
  void Finish(const CompressedOut& out) override;

 private:
  std::size_t Step(ZSTD_outBuffer& made, ZSTD_inBuffer& in, ZSTD_EndDirective end);

  std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx*)> context_;
  std::string buffer_;
  bool started_ = false;
};

}  // namespace varkello
