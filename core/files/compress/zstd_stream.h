// zstd, streaming; libzstd shares a file's bytes out to its own workers.
#pragma once

#include <memory>
#include <string>

#include "core/files/compress/file_compressor.h"

struct ZSTD_CCtx_s;

namespace varkello {

class ZstdStream final : public FileCompressor {
 public:
  explicit ZstdStream(int level);

  void Add(std::string_view bytes, const CompressedOut& out) override;
  void Finish(const CompressedOut& out) override;

 private:
  std::unique_ptr<ZSTD_CCtx_s, std::size_t (*)(ZSTD_CCtx_s*)> context_;
  std::string buffer_;
};

}  // namespace varkello
