// Piece file naming.
#include "core/piece_file_paths.h"

#include <charconv>

namespace varkello {

PieceFilePaths::PieceFilePaths(std::string_view directory, std::string_view nameStart,
                               std::string_view nameEnd, std::int64_t firstNumber, int digits)
    : nameEnd_(nameEnd), firstNumber_(firstNumber), digits_(digits) {
  path_.append(directory);
  if (directory.empty() || directory.back() != '/') path_.append("/");  // "o/" names "o/datei1"
  directoryPrefixLength_ = path_.size();
  path_.append(nameStart);
  nameStartEnd_ = path_.size();
}

const std::string& PieceFilePaths::PathOf(std::int64_t k) {
  char digits[24];
  const std::int64_t number = firstNumber_ + (k - 1);  // k - 1 first: k may be the largest
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
  path_.resize(nameStartEnd_);
  const auto length = static_cast<int>(end - digits);
  if (length < digits_) path_.append(static_cast<std::size_t>(digits_ - length), '0');
  path_.append(digits, end).append(nameEnd_);
  return path_;
}

const char* PieceFilePaths::NameInDirectory() const {
  // Reads the path as last written, so PathOf or NameTitled must have run first.
  std::size_t start = directoryPrefixLength_;
  while (start < path_.size() && path_[start] == '/') ++start;
  return path_.c_str() + start;
}

std::string NumberText(std::int64_t number, int digits) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < digits) {
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  }
  return text;
}

std::optional<std::int64_t> NumberOfAnyWidth(std::string_view digitsText) {
  // 18 digits stay below 10^18, which fits std::int64_t, so the sum cannot overflow; leading zeros
  // count towards the 18.
  if (digitsText.empty() || digitsText.size() > 18) return std::nullopt;
  std::int64_t number = 0;
  for (const char digit : digitsText) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace varkello
