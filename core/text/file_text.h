// The text to split, read block by block from a file or from standard input: the reader both
// front ends share.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/file_descriptor.h"
#include "core/base/page_aligned_bytes.h"
#include "core/text/text_source.h"

namespace varkello {

// Reads with read(2) into one fixed buffer, so memory stays the same whatever the input's size;
// a file that shrinks meanwhile simply ends earlier.
class FileText final : public TextSource {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;
  // Waits until fd has input; false when the wait was broken off (a stop asked for meanwhile).
  using WaitForInput = std::function<bool(int fd)>;

  // Opens path, or standard input for "-". Fails with "cannot read "<name>": <reason>". A pipe,
  // terminal or device is waited on through waitForInput before each read, when one is given.
  explicit FileText(const std::string& path, WaitForInput waitForInput = {});

  Block Next() override;
  std::optional<FileIdentity> File() const override { return file_; }
  // A regular file goes back to where it was when opened.
  bool Rewind() override;
  std::optional<std::uint64_t> Consumed() const override { return consumed_; }
  // The name messages give it: the path, or "standard input".
  const std::string& Name() const { return name_; }
  // The input's size when it is a regular file, for showing the share done.
  std::optional<std::uint64_t> Size() const { return size_; }

 private:
  std::string name_;
  FileDescriptor opened_;
  int fd_;
  WaitForInput waitForInput_;
  std::optional<std::uint64_t> size_;
  std::optional<FileIdentity> file_;
  off_t start_ = 0;
  std::uint64_t consumed_ = 0;
  PageAlignedBytes buffer_;
};

}  // namespace varkello
