// Files of several pieces each: the slices of the text gathered by count and by size, with the
// header first in every file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/held_bytes.h"
#include "core/base/piece_sink.h"
#include "core/rules/split_rules.h"

namespace varkello {

// Stands between a cut for slices and where the files go: to the next sink, each file is one
// "piece" whose bytes are the header and whole slices, as they stood in the text. A file ends
// when it holds piecesPerFile slices, or before a slice that would take it past bytesPerFile
// (a slice too large for a file alone gets a file of its own, told to onOversized while that file
// is open). The first slice is the header when asked for. A slice of no bytes (the empty piece
// after a delimiter that ends the text) makes nothing, and with skipEmpty neither does the slice
// of an empty piece. Under a size limit, a slice is held back until it ends or no longer fits
// the open file, in memory up to HeldBytes' bound and beyond it in a temporary file.
class PieceChunker final : public PieceSink {
 public:
  PieceChunker(const Chunking& chunking, bool skipEmpty, PieceSink& files,
               std::function<void()> onOversized = {});

  bool BeginPiece() override;
  void PieceBytes(std::string_view bytes) override;
  void KeptBytes(std::string_view bytes) override;
  void EndPiece() override;
  bool TakesBytes() const override { return takesBytes_; }
  // Under a count alone, the rest of the open file's pieces; nothing while the header is taken,
  // a size limit or skipping must see each piece, or no file is open.
  std::int64_t WholePiecesAtOnce() const override;
  void WholePieces(std::string_view slices, std::int64_t count) override;

  // No more slices come (the text ended, or a stop between two pieces): the open file is
  // completed with the whole slices it holds.
  void Finish();
  // Whether bytes of a slice not yet ended went into the open file, which then holds part of a
  // piece.
  bool SliceInFile() const { return placed_; }
  // Whether the next sink refused a file: nothing more is passed on.
  bool Refused() const { return refused_; }

  // The largest header held: a first piece larger than this is no header, and fails the run.
  static constexpr std::size_t kLargestHeader = std::size_t{16} << 20;

 private:
  void Take(std::string_view bytes);
  void EndSlice();
  bool FitsOpenFile(std::uint64_t sliceBytes) const;
  bool OpenFile();
  void CloseFile();
  void Write(std::string_view bytes);
  void PassHeld();

  Chunking chunking_;
  bool skipEmpty_;
  PieceSink& files_;
  std::function<void()> onOversized_;
  bool takesBytes_;
  bool refused_ = false;

  bool takingHeader_;
  std::string header_;
  std::uint64_t headerSize_ = 0;

  bool fileOpen_ = false;
  std::int64_t fileSlices_ = 0;
  std::uint64_t fileSize_ = 0;

  bool contentSeen_ = false;  // the piece has a byte of its own: its slice is not an empty piece's
  std::string prefix_;        // kept bytes of the slice before its first byte of content
  bool placed_ = false;       // the slice goes to the open file, and bytes of it went there
  HeldBytes held_;            // under a size limit, the slice while it may still fit
  std::uint64_t heldSize_ = 0;
};

}  // namespace varkello
