// The pipeline's assembly.
#include "core/shape/piece_cutter.h"

#include <utility>

#include "core/cut/line_splitter.h"
#include "core/cut/stream_splitter.h"

namespace varkello {
namespace {

std::unique_ptr<PieceChunker> ChunkerFor(const SplitRules& rules, PieceSink& sink,
                                         std::function<void()> onOversized) {
  if (!rules.chunks || rules.Keyed()) return nullptr;  // keyed slices go to their keys' files
  return std::make_unique<PieceChunker>(*rules.chunks, rules.skipEmpty, sink,
                                        std::move(onOversized));
}

std::unique_ptr<PieceShaper> ShaperFor(const SplitRules& rules, PieceSink& sink) {
  if (rules.chunks || rules.Keyed() || (!rules.trim && !rules.skipEmpty)) return nullptr;
  return std::make_unique<PieceShaper>(rules, sink);
}

PieceSink& FirstAfterCut(PieceChunker* chunker, PieceShaper* shaper, PieceSink& sink) {
  if (chunker) return *chunker;
  if (shaper) return *shaper;
  return sink;
}

std::unique_ptr<TextCut> CutFor(const PreparedCut& cut, const SplitRules& rules, PieceSink& sink,
                                const std::atomic<bool>* stop) {
  if (cut.lines) {
    return std::make_unique<LineSplitter>(*cut.lines, rules.lines->where,
                                          rules.quotes == QuoteRule::Csv, sink, stop);
  }
  return std::make_unique<StreamSplitter>(*cut.delimiter, sink);
}

}  // namespace

PieceCutter::PieceCutter(const PreparedCut& cut, const SplitRules& rules, PieceSink& sink,
                         std::function<void()> onOversized, const std::atomic<bool>* stop)
    : chunker_(ChunkerFor(rules, sink, std::move(onOversized))),
      shaper_(ShaperFor(rules, sink)),
      cut_(CutFor(cut, rules, FirstAfterCut(chunker_.get(), shaper_.get(), sink), stop)),
      stop_(stop) {}

bool PieceCutter::Feed(std::string_view block) { return cut_->Feed(block) && !Refused(); }

bool PieceCutter::CutWhole(TextSource& text) {
  // A stop between two lines ends the pass as a stop between blocks does.
  const auto stopped = [this] {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw TextStopped{};
    return false;
  };
  for (;;) {
    const TextSource::Block block = text.Next();
    if (!Feed(block.bytes)) return stopped();
    if (block.end) break;
  }
  return Finish() || stopped();
}

bool PieceCutter::Finish() {
  if (!cut_->Finish() || Refused()) return false;
  if (chunker_) chunker_->Finish();
  return !Refused();
}

}  // namespace varkello
