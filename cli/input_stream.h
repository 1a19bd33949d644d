// The text to split, read block by block from a file or from standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/file_descriptor.h"
#include "core/text_source.h"

namespace varkello::cli {

// Reads with read(2) into one fixed buffer, so memory stays the same whatever the input's size;
// a file that shrinks meanwhile simply ends earlier.
class InputStream final : public TextSource {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

  // Opens path, or standard input for "-". Fails with "cannot read "<name>": <reason>".
  explicit InputStream(const std::string& path);

  Block Next() override;
  std::optional<FileIdentity> File() const override { return file_; }
  // The input's size when it is a regular file, for showing the share done.
  std::optional<std::uint64_t> Size() const { return size_; }

 private:
  std::string name_;
  FileDescriptor opened_;
  int fd_;
  std::optional<std::uint64_t> size_;
  std::optional<FileIdentity> file_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace varkello::cli
