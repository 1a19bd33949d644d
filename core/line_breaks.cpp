// Line breaking for piece files; the no-CR shortcut gives the same bytes as joining the lines.
#include "line_breaks.h"

#include <cstring>

namespace varkello {

std::vector<std::string_view> BreakLines(std::string_view piece) {
  std::vector<std::string_view> lines;
  ForEachLine(piece, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

PieceFileBytes::PieceFileBytes(std::string_view piece) {
  static constexpr std::string_view kLineFeed = "\n";
  if (piece.empty()) return;
  const char* carriageReturn =
      static_cast<const char*>(std::memchr(piece.data(), '\r', piece.size()));
  if (carriageReturn == nullptr) {
    parts_[partCount_++] = piece;
    if (piece.back() != '\n') parts_[partCount_++] = kLineFeed;
    return;
  }
  // Joining the lines with LF is the same as turning each CR LF and each lone CR into one LF.
  converted_.reserve(piece.size() + 1);
  const char* at = piece.data();
  const char* const end = piece.data() + piece.size();
  while (carriageReturn != nullptr) {
    converted_.append(at, carriageReturn);
    converted_.push_back('\n');
    at = carriageReturn + 1;
    if (at < end && *at == '\n') ++at;
    carriageReturn = static_cast<const char*>(std::memchr(at, '\r', end - at));
  }
  converted_.append(at, end);
  if (converted_.back() != '\n') converted_.push_back('\n');
  parts_[partCount_++] = converted_;
}

std::string PieceFileBytes::Joined() const {
  std::string joined;
  for (std::string_view part : Parts()) joined.append(part);
  return joined;
}

}  // namespace varkello
