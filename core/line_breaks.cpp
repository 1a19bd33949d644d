// Line breaking for piece files; the no-CR shortcut gives the same bytes as joining the lines.
#include "line_breaks.h"

namespace varkello {

std::vector<std::string_view> BreakLines(std::string_view piece) {
  std::vector<std::string_view> lines;
  ForEachLine(piece, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

PieceFileBytes::PieceFileBytes(std::string_view piece) {
  static constexpr std::string_view kLineFeed = "\n";
  if (piece.empty()) return;
  if (piece.find('\r') != std::string_view::npos) {
    converted_.reserve(piece.size() + 1);
    ForEachLine(piece, [this](std::string_view line) {
      converted_.append(line);
      converted_.push_back('\n');
    });
    parts_[partCount_++] = converted_;
    return;
  }
  parts_[partCount_++] = piece;
  if (piece.back() != '\n') parts_[partCount_++] = kLineFeed;
}

std::string PieceFileBytes::Joined() const {
  std::string joined;
  for (std::string_view part : Parts()) joined.append(part);
  return joined;
}

}  // namespace varkello
