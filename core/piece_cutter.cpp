// The pipeline's assembly.
#include "core/piece_cutter.h"

#include <utility>

namespace varkello {
namespace {

std::unique_ptr<PieceChunker> ChunkerFor(const SplitRules& rules, PieceSink& sink,
                                         std::function<void()> onOversized) {
  if (!rules.chunks) return nullptr;
  return std::make_unique<PieceChunker>(*rules.chunks, rules.skipEmpty, sink,
                                        std::move(onOversized));
}

std::unique_ptr<PieceShaper> ShaperFor(const SplitRules& rules, PieceSink& sink) {
  if (rules.chunks || (!rules.trim && !rules.skipEmpty)) return nullptr;
  return std::make_unique<PieceShaper>(rules, sink);
}

PieceSink& FirstAfterCut(PieceChunker* chunker, PieceShaper* shaper, PieceSink& sink) {
  if (chunker) return *chunker;
  if (shaper) return *shaper;
  return sink;
}

}  // namespace

PieceCutter::PieceCutter(std::string_view delimiterText, const SplitRules& rules, PieceSink& sink,
                         std::function<void()> onOversized)
    : chunker_(ChunkerFor(rules, sink, std::move(onOversized))),
      shaper_(ShaperFor(rules, sink)),
      splitter_(CutOf(delimiterText, rules), FirstAfterCut(chunker_.get(), shaper_.get(), sink)) {}

bool PieceCutter::Feed(std::string_view block) { return splitter_.Feed(block) && !Refused(); }

bool PieceCutter::Finish() {
  if (!splitter_.Finish() || Refused()) return false;
  if (chunker_) chunker_->Finish();
  return !Refused();
}

}  // namespace varkello
