// An unlinked file in the temporary directory, for bytes that must be read again but may be too
// many to hold in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/base/file_descriptor.h"
#include "core/base/page_aligned_bytes.h"

namespace varkello {

// Created in $TMPDIR (or /tmp) without a name, so that it is gone when closed, whatever ends the
// program. Fails with a Failure naming the directory and the reason.
class TemporaryFile {
 public:
  TemporaryFile();

  void Append(std::string_view bytes);
  // The bytes appended so far, from the first, in blocks of at most kBlockSize: each call gives
  // the next block, and an empty view at the end.
  std::string_view ReadNext();
  // ReadNext gives the bytes from the first again.
  void ReadFromStart() { readAt_ = 0; }
  // Forgets every byte.
  void Clear();
  std::uint64_t Size() const { return size_; }

  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

 private:
  FileDescriptor file_;
  std::uint64_t size_ = 0;
  std::uint64_t readAt_ = 0;
  PageAlignedBytes buffer_;
};

}  // namespace varkello
