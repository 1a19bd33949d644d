// Where the splitter delivers the pieces of a text as it finds them.
#pragma once

#include <string_view>

namespace varkello {

// Receives each piece as BeginPiece, any number of PieceBytes (the piece's bytes in order, in
// parts of any size, views valid only during the call) and EndPiece.
class PieceSink {
 public:
  virtual ~PieceSink() = default;
  // A new piece starts. Returning false stops the splitting before this piece: nothing more is
  // delivered.
  virtual bool BeginPiece() = 0;
  virtual void PieceBytes(std::string_view bytes) = 0;
  virtual void EndPiece() = 0;
};

}  // namespace varkello
