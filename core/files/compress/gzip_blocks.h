// gzip compressed on several cores, one stream: the file's bytes are cut into blocks that are
// deflated apart (each block primed with the 32 KiB before it, so that little is lost), each
// but the last ended by a sync flush so that their outputs join into one deflate stream.
#pragma once

#include <deque>
#include <future>
#include <memory>
#include <string>

#include "core/files/compress/file_compressor.h"

namespace varkello {

class GzipBlocks final : public FileCompressor {
 public:
  // Blocks this large are deflated apart; smaller files are deflated in one go.
  static constexpr std::size_t kBlock = std::size_t{512} << 10;

  explicit GzipBlocks(int level);
  ~GzipBlocks() override;

  void Add(std::string_view bytes, const CompressedOut& out) override;
  void Finish(const CompressedOut& out) override;

  struct Block;

 private:
  void Submit(bool last, const CompressedOut& out);
  void WriteOldest(const CompressedOut& out);

  int level_;
  std::string pending_;     // bytes of the next block
  std::string dictionary_;  // the last 32 KiB before it
  struct InFlight {
    std::shared_ptr<Block> block;
    std::future<void> done;
  };
  std::deque<InFlight> inFlight_;
  std::size_t mostInFlight_;
  bool headerWritten_ = false;
  unsigned long crc_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace varkello
