// Breaking a piece into lines, and the bytes of a piece file: every line followed by one LF.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varkello {

// Calls onLine for each line of piece, in order. CR LF, a lone CR and a lone LF each end a line;
// a break at the very end does not start an empty last line; an empty piece has no lines.
template <typename OnLine>
void ForEachLine(std::string_view piece, OnLine&& onLine) {
  std::size_t at = 0;
  while (at < piece.size()) {
    std::size_t end = at;
    while (end < piece.size() && piece[end] != '\r' && piece[end] != '\n') ++end;
    onLine(piece.substr(at, end - at));
    if (end < piece.size() && piece[end] == '\r') ++end;
    if (end < piece.size() && piece[end] == '\n') ++end;
    at = end;
  }
}

// The lines of piece, without their line-break bytes.
std::vector<std::string_view> BreakLines(std::string_view piece);

// The bytes a piece file holds, as at most two parts to be written one after the other. A piece
// without CR needs no copy: its file bytes are the piece itself plus, unless it already ends in
// LF, one LF. Only a piece with CR bytes is converted into a buffer of its own.
class PieceFileBytes {
 public:
  explicit PieceFileBytes(std::string_view piece);
  PieceFileBytes(const PieceFileBytes&) = delete;
  PieceFileBytes& operator=(const PieceFileBytes&) = delete;

  std::span<const std::string_view> Parts() const { return {parts_.data(), partCount_}; }
  std::string Joined() const;

 private:
  std::string converted_;
  std::array<std::string_view, 2> parts_;
  std::size_t partCount_ = 0;
};

}  // namespace varkello
