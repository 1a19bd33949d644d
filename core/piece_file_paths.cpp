// Piece file naming.
#include "piece_file_paths.h"

#include <charconv>

namespace varkello {

PieceFilePaths::PieceFilePaths(std::string_view directory, std::string_view nameStart,
                               std::string_view nameEnd)
    : nameEnd_(nameEnd) {
  path_.append(directory).append("/");
  directoryPrefixLength_ = path_.size();
  path_.append(nameStart);
  nameStartEnd_ = path_.size();
}

const std::string& PieceFilePaths::PathOf(std::int64_t k) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), k);
  path_.resize(nameStartEnd_);
  path_.append(digits, end).append(nameEnd_);
  return path_;
}

const char* PieceFilePaths::NameInDirectory() const {
  std::size_t start = directoryPrefixLength_;
  while (start < path_.size() && path_[start] == '/') ++start;
  return path_.c_str() + start;
}

}  // namespace varkello
