// A compressed text read as it is: gzip, zstd, xz and bzip2, told by their first bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/page_aligned_bytes.h"
#include "core/text/text_source.h"

namespace varkello {

// One compressed stream's decoder (zlib, libzstd, liblzma, libbz2).
class Decompressor {
 public:
  virtual ~Decompressor() = default;
  // Decodes from the front of in (which it shortens) into out; the bytes it made. ended: a
  // member (a gzip member, a zstd frame, a bzip2 stream) ended here. Fails with the library's
  // reason for damaged data.
  virtual std::size_t Step(std::string_view& in, char* out, std::size_t room, bool& ended) = 0;
  // Another member follows the one that ended.
  virtual void NextMember() = 0;
};

// The format of a compressed text by its first bytes: "gzip", "zstd", "xz", "bzip2", or none.
// Needs at most six bytes.
std::optional<std::string> CompressionOf(std::string_view start);

// The text of raw, decompressed while streaming where its first bytes say it is compressed, and
// as it is otherwise. A damaged stream fails with "cannot read "<name>": damaged gzip data
// (<reason>)", one that ends before its end with "cannot read "<name>": the gzip data ends
// early".
class DecompressedText final : public TextSource {
 public:
  DecompressedText(TextSource& raw, std::string name);
  ~DecompressedText() override;
  DecompressedText(const DecompressedText&) = delete;
  DecompressedText& operator=(const DecompressedText&) = delete;

  Block Next() override;
  std::optional<FileIdentity> File() const override { return raw_.File(); }
  bool Rewind() override;
  const std::atomic<bool>* Stop() const override { return raw_.Stop(); }
  std::optional<std::uint64_t> Consumed() const override { return raw_.Consumed(); }

 private:
  Block Decide(Block first);

  TextSource& raw_;
  std::string name_;
  bool decided_ = false;
  std::string head_;  // the first bytes while too few came to tell the format
  std::string format_;
  std::unique_ptr<Decompressor> decoder_;
  std::string_view in_;
  bool rawEnded_ = false;
  bool memberEnded_ = false;
  PageAlignedBytes out_;
};

}  // namespace varkello
