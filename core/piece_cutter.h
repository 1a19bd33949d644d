// The text cut into pieces by the rules: the one pipeline behind a run, its count and its forecast.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/piece_shaper.h"
#include "core/piece_sink.h"
#include "core/split_rules.h"
#include "core/stream_splitter.h"

namespace varkello {

// Cuts the text fed to it at the delimiter (StreamSplitter), trims and skips pieces as the rules
// say (PieceShaper), and hands every piece that is kept to sink. Fails with "No delimiter given"
// when delimiterText is empty.
class PieceCutter {
 public:
  PieceCutter(std::string_view delimiterText, const SplitRules& rules, PieceSink& sink);

  // The next block of the text. False once the sink refused a piece: the rest is ignored.
  bool Feed(std::string_view block);
  // The text has ended. False when the sink refused a piece.
  bool Finish();
  // Whether a piece has begun and not yet ended.
  bool InPiece() const { return splitter_.InPiece(); }

 private:
  bool Refused() const { return shaper_ && shaper_->Refused(); }

  std::unique_ptr<PieceShaper> shaper_;  // only when the rules trim or skip
  StreamSplitter splitter_;
};

// Counts the pieces it is given.
class PieceCounter final : public PieceSink {
 public:
  bool BeginPiece() override { return true; }
  void PieceBytes(std::string_view) override {}
  void EndPiece() override { ++count; }

  std::int64_t count = 0;
};

}  // namespace varkello
