// Compressing a file's bytes as they are written: gzip (zlib) and zstd (libzstd), streaming, in
// bounded memory, on several cores where the machine has them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/rules/split_rules.h"

namespace varkello {

// Where compressed bytes go: the file's writer, in the order given.
using CompressedOut = std::function<void(std::string_view compressed)>;

// One file's compressed stream. Its bytes go in with Add, in the file's order; compressed bytes
// come out through out as they are ready, and the last of them with Finish. Fails with Failure
// when the library does; out may raise (a write that fails), which leaves the stream unfinished.
class FileCompressor {
 public:
  virtual ~FileCompressor() = default;
  virtual void Add(std::string_view bytes, const CompressedOut& out) = 0;
  virtual void Finish(const CompressedOut& out) = 0;
};

// The compressor of a format at a level (0: the format's default); none for Format::none.
std::unique_ptr<FileCompressor> MakeFileCompressor(const Compression& compression);

// Bytes compressed one part at a time, each part a whole stream of its own (a gzip member, a zstd
// frame): a file of such parts one after another decompresses as their bytes joined, and may be
// cut back to the end of any part. For files written in parts that may have to be taken out again.
class WholeStreamCompressor {
 public:
  explicit WholeStreamCompressor(const Compression& compression);
  ~WholeStreamCompressor();
  WholeStreamCompressor(const WholeStreamCompressor&) = delete;
  WholeStreamCompressor& operator=(const WholeStreamCompressor&) = delete;

  // bytes as one whole stream; valid until the next call.
  std::string_view Compress(std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The failure of a compression library: "cannot compress: <reason>".
[[noreturn]] void FailToCompress(const std::string& reason);

}  // namespace varkello
