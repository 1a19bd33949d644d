// The names of the piece files: directory + "/" + name start + number + name end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varkello {

// Builds the path of the k-th file of a run (k counted from 1) in one buffer reused from file to
// file. The "/" is always put in, also after a directory that ends in one. The number is
// firstNumber + k - 1 in decimal, zero-padded to at least `digits` digits.
class PieceFilePaths {
 public:
  PieceFilePaths(std::string_view directory, std::string_view nameStart, std::string_view nameEnd,
                 std::int64_t firstNumber = 1, int digits = 0);

  // The full path of the k-th file; valid until the next call.
  const std::string& PathOf(std::int64_t k);
  // The same file named relative to the directory, for openat: the part after the directory and
  // its separator, without the slashes that would make it absolute.
  const char* NameInDirectory() const;

 private:
  std::string path_;
  std::size_t directoryPrefixLength_;
  std::size_t nameStartEnd_;
  std::string nameEnd_;
  std::int64_t firstNumber_;
  int digits_;
};

// number in decimal, zero-padded to at least digits digits.
std::string NumberText(std::int64_t number, int digits);
// The number that digitsText stands for, in any width ("007" is 7): nothing unless it is 1 to 18
// decimal digits.
std::optional<std::int64_t> NumberOfAnyWidth(std::string_view digitsText);

}  // namespace varkello
