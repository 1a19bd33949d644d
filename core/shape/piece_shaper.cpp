// Trimming and skipping, as a filter on the stream of pieces.
#include "core/shape/piece_shaper.h"

namespace varkello {

PieceShaper::PieceShaper(const SplitRules& rules, PieceSink& next, std::size_t heldInMemory)
    : trim_(rules.trim), skipEmpty_(rules.skipEmpty), next_(next), heldSpace_(heldInMemory) {}

bool PieceShaper::BeginPiece() {
  if (refused_) return false;
  keptAnyByte_ = false;
  if (skipEmpty_) return true;  // begun at the next sink with the first kept byte
  BeginNext();
  return begun_;
}

void PieceShaper::BeginNext() {
  if (title_) next_.Title(*title_);
  title_.reset();
  begun_ = next_.BeginPiece();
  refused_ = !begun_;
}

void PieceShaper::Title(std::string_view title) {
  if (begun_) {
    next_.Title(title);
  } else {
    title_ = std::string(title);
  }
}

void PieceShaper::PieceBytes(std::string_view bytes) {
  if (refused_) return;
  if (!trim_) {
    Pass(bytes);
    return;
  }
  if (!keptAnyByte_) {
    std::size_t start = 0;
    while (start < bytes.size() && IsTrimmedSpace(bytes[start])) ++start;
    bytes.remove_prefix(start);
    if (bytes.empty()) return;
  }
  std::size_t end = bytes.size();
  while (end > 0 && IsTrimmedSpace(bytes[end - 1])) --end;
  if (end > 0) {
    keptAnyByte_ = true;
    PassHeldSpace();
    Pass(bytes.substr(0, end));
  }
  heldSpace_.Append(bytes.substr(end));
}

void PieceShaper::EndPiece() {
  heldSpace_.Clear();
  title_.reset();  // a piece skipped takes its title along
  if (begun_) next_.EndPiece();
  begun_ = false;
}

void PieceShaper::Pass(std::string_view bytes) {
  if (bytes.empty() || refused_) return;
  if (!begun_) {
    BeginNext();
    if (refused_) return;
  }
  next_.PieceBytes(bytes);
}

void PieceShaper::PassHeldSpace() {
  heldSpace_.PassOn([this](std::string_view space) { Pass(space); });
}

}  // namespace varkello
