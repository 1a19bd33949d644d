// The text cut into pieces by the rules: the one pipeline behind a run, its count and its forecast.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/base/piece_sink.h"
#include "core/cut/prepared_cut.h"
#include "core/cut/text_cut.h"
#include "core/rules/split_rules.h"
#include "core/shape/piece_chunker.h"
#include "core/shape/piece_shaper.h"
#include "core/text/text_source.h"

namespace varkello {

// Cuts the text fed to it at the delimiter (StreamSplitter) or at the lines that match
// (LineSplitter), trims and skips pieces as the rules say (PieceShaper) or, for several pieces a
// file, gathers their slices into files (PieceChunker), and hands every piece or file that is
// kept to sink. The cut and the rules were checked together (PreparedRun).
class PieceCutter {
 public:
  // onOversized: a file is open that holds one slice larger than the rules' size a file. stop:
  // looked at between lines matched against a pattern, which may take long (see LineSplitter).
  PieceCutter(const PreparedCut& cut, const SplitRules& rules, PieceSink& sink,
              std::function<void()> onOversized = {}, const std::atomic<bool>* stop = nullptr);

  // The next block of the text. False once the sink refused a piece or a stop came between two
  // lines: the rest is ignored, and a piece in progress (InPiece) is not whole.
  bool Feed(std::string_view block);
  // The text has ended. False when the sink refused a piece.
  bool Finish();
  // The whole text, read to its end, and then Finish; fails with TextStopped once a stop came.
  bool CutWhole(TextSource& text);
  // Whether the sink holds part of a piece: a stop now leaves a file that is not whole.
  bool InPiece() const { return chunker_ ? chunker_->SliceInFile() : cut_->InPiece(); }
  // A stop where no file holds part of a piece: a file of several whole pieces is completed.
  void CompleteAtStop() {
    if (chunker_) chunker_->Finish();
  }
  // How many pieces so far were protected by a quote at their start, and lost their quotes.
  std::int64_t QuotedPieces() const { return cut_->QuotedPieces(); }

 private:
  bool Refused() const {
    return (shaper_ && shaper_->Refused()) || (chunker_ && chunker_->Refused());
  }

  std::unique_ptr<PieceChunker> chunker_;  // only for several pieces a file
  std::unique_ptr<PieceShaper> shaper_;    // only when the rules trim or skip single pieces
  std::unique_ptr<TextCut> cut_;
  const std::atomic<bool>* stop_;
};

// Counts the pieces it is given.
class PieceCounter final : public PieceSink {
 public:
  bool BeginPiece() override { return true; }
  void PieceBytes(std::string_view) override {}
  void EndPiece() override { ++count; }
  bool TakesBytes() const override { return false; }

  std::int64_t count = 0;
};

}  // namespace varkello
