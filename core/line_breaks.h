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

// The bytes a piece file holds, given in order as parts to write one after another. A piece
// without CR needs no copy: its parts are the piece itself and, unless it already ends in LF, one
// LF. A piece with CR bytes is converted chunk by chunk into a buffer of bounded size, so that
// even a huge piece costs little memory beyond the text itself.
class PieceFileBytes {
 public:
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

  explicit PieceFileBytes(std::string_view piece, std::size_t chunkSize = kChunkSize);
  PieceFileBytes(const PieceFileBytes&) = delete;
  PieceFileBytes& operator=(const PieceFileBytes&) = delete;

  // The next parts to write, valid until the next call; empty once every byte was given.
  std::span<const std::string_view> Next();
  // Every byte not yet given, joined.
  std::string Joined();

 private:
  std::span<const std::string_view> NextConvertedChunk();

  std::string_view piece_;
  std::size_t chunkSize_;
  bool hasCarriageReturn_;
  std::size_t at_ = 0;  // in piece_: where the next conversion starts
  bool done_ = false;
  char lastGiven_ = '\n';
  std::string buffer_;
  std::array<std::string_view, 2> parts_;
};

}  // namespace varkello
