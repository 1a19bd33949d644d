// The pipeline's assembly.
#include "core/piece_cutter.h"

namespace varkello {
namespace {

std::unique_ptr<PieceShaper> ShaperFor(const SplitRules& rules, PieceSink& sink) {
  if (!rules.trim && !rules.skipEmpty) return nullptr;
  return std::make_unique<PieceShaper>(rules, sink);
}

}  // namespace

PieceCutter::PieceCutter(std::string_view delimiterText, const SplitRules& rules, PieceSink& sink)
    : shaper_(ShaperFor(rules, sink)),
      splitter_(CutOf(delimiterText, rules), shaper_ ? *shaper_ : sink) {}

bool PieceCutter::Feed(std::string_view block) { return splitter_.Feed(block) && !Refused(); }

bool PieceCutter::Finish() { return splitter_.Finish() && !Refused(); }

}  // namespace varkello
