// Where the splitter delivers the pieces of a text as it finds them.
#pragma once

#include <cstdint>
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
  // Bytes of the text that belong to the piece's slice but are no part of the piece: the
  // delimiter that ends it, its enclosing and doubled quotes. Only from a cut for slices, in
  // their place among PieceBytes, so that the two together are the text as it stands.
  virtual void KeptBytes(std::string_view) {}
  virtual void EndPiece() = 0;
  // The piece's title, for files named from their text: at most once a piece, before its
  // BeginPiece when the cut knows it by then, else before its EndPiece. A piece told none has an
  // empty title. Only from a cut by lines, and only to a sink that WantsTitles.
  virtual void Title(std::string_view /*title*/) {}
  virtual bool WantsTitles() const { return false; }
  // Whether the sink looks at the bytes at all (a count does not), so that nothing holds them.
  virtual bool TakesBytes() const { return true; }
  // How many whole pieces the sink takes at once, as their slices together, without hearing of
  // each (a cut for slices asks at the start of a piece); 0: it must see every piece.
  virtual std::int64_t WholePiecesAtOnce() const { return 0; }
  // count whole pieces, no more than WholePiecesAtOnce said: their slices, each a piece and the
  // delimiter that ended it.
  virtual void WholePieces(std::string_view /*slices*/, std::int64_t /*count*/) {}
};

}  // namespace varkello
