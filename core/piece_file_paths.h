// The names of the piece files: directory + "/" + name start + k + name end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varkello {

// Builds the path of piece k (counted from 1) in one buffer reused from piece to piece. The "/"
// is always put in, also after a directory that ends in one; k is plain decimal.
class PieceFilePaths {
 public:
  PieceFilePaths(std::string_view directory, std::string_view nameStart, std::string_view nameEnd);

  // The full path of piece k; valid until the next call.
  const std::string& PathOf(std::int64_t k);
  // The same file named relative to the directory, for openat: the part after the directory and
  // its separator, without the slashes that would make it absolute.
  const char* NameInDirectory() const;

 private:
  std::string path_;
  std::size_t directoryPrefixLength_;
  std::size_t nameStartEnd_;
  std::string nameEnd_;
};

}  // namespace varkello
