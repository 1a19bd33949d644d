// What cuts a text into pieces as it streams by: at a delimiter, or at lines that match.
#pragma once

#include <cstdint>
#include <string_view>

namespace varkello {

// Fed the text block by block; hands each piece to a PieceSink as it finds it.
class TextCut {
 public:
  virtual ~TextCut() = default;
  // Cuts the next block of the text. False once the sink refused a piece: the rest is ignored.
  virtual bool Feed(std::string_view block) = 0;
  // The text has ended: the last piece, if any, is delivered. False when the sink refused it.
  virtual bool Finish() = 0;
  // Whether a piece has begun at the sink and not yet ended.
  virtual bool InPiece() const = 0;
  // How many pieces so far were protected by a quote at their start and lost their quotes.
  virtual std::int64_t QuotedPieces() const { return 0; }
};

}  // namespace varkello
