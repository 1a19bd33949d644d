// The pipeline's assembly.
#include "core/piece_cutter.h"

#include <utility>

#include "core/failure.h"
#include "core/line_splitter.h"
#include "core/stream_splitter.h"

namespace varkello {
namespace {

// Builds the chain a text runs through: a cut by lines or by delimiter, then a chunker, a shaper
// or neither, then the caller's sink. Blocks are pushed in by Feed, followed by one Finish, or
// CutWhole does both from a TextSource.
std::unique_ptr<PieceChunker> ChunkerFor(const SplitRules& rules, PieceSink& sink,
                                         std::function<void()> onOversized) {
  if (!rules.chunks) return nullptr;
  return std::make_unique<PieceChunker>(*rules.chunks, rules.skipEmpty, sink,
                                        std::move(onOversized));
}

std::unique_ptr<PieceShaper> ShaperFor(const SplitRules& rules, PieceSink& sink) {
  // Chunks get no shaper: the chunker skips empty pieces itself.
  if (rules.chunks || (!rules.trim && !rules.skipEmpty)) return nullptr;
  return std::make_unique<PieceShaper>(rules, sink);
}

PieceSink& FirstAfterCut(PieceChunker* chunker, PieceShaper* shaper, PieceSink& sink) {
  if (chunker) return *chunker;
  if (shaper) return *shaper;
  return sink;
}

std::unique_ptr<TextCut> CutFor(std::string_view delimiterText, const SplitRules& rules,
                                PieceSink& sink, const std::atomic<bool>* stop) {
  if (rules.lines) {
    if (rules.chunks && rules.trim) throw Failure(kTrimInChunks);
    return std::make_unique<LineSplitter>(*rules.lines, rules.quotes == QuoteRule::Csv, sink,
                                          stop);
  }
  return std::make_unique<StreamSplitter>(CutOf(delimiterText, rules), sink);
}

}  // namespace

PieceCutter::PieceCutter(std::string_view delimiterText, const SplitRules& rules, PieceSink& sink,
                         std::function<void()> onOversized, const std::atomic<bool>* stop)
    : chunker_(ChunkerFor(rules, sink, std::move(onOversized))),
      shaper_(ShaperFor(rules, sink)),
      cut_(CutFor(delimiterText, rules, FirstAfterCut(chunker_.get(), shaper_.get(), sink),
                  stop)) {}

bool PieceCutter::Feed(std::string_view block) { return cut_->Feed(block) && !Refused(); }

bool PieceCutter::CutWhole(TextSource& text) {
  for (;;) {
    const TextSource::Block block = text.Next();
    // Fed before the end is checked, because the last block may carry bytes too.
    Feed(block.bytes);
    if (block.end) break;
  }
  return Finish();
}

bool PieceCutter::Finish() {
  // The cut finishes first, as it may still deliver the last piece; only then can the chunker
  // close its file.
  if (!cut_->Finish() || Refused()) return false;
  if (chunker_) chunker_->Finish();
  return !Refused();
}

}  // namespace varkello
