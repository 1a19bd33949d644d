// Trimming and skipping, as a filter on the stream of pieces.
#include "core/piece_shaper.h"

namespace varkello {

PieceShaper::PieceShaper(const SplitRules& rules, PieceSink& next, std::size_t heldInMemory)
    : trim_(rules.trim), skipEmpty_(rules.skipEmpty), next_(next), heldInMemory_(heldInMemory) {}

bool PieceShaper::BeginPiece() {
  if (refused_) return false;
  keptAnyByte_ = false;
  if (skipEmpty_) return true;  // begun at the next sink with the first kept byte
  begun_ = next_.BeginPiece();
  refused_ = !begun_;
  return begun_;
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
  Hold(bytes.substr(end));
}

void PieceShaper::EndPiece() {
  DropHeldSpace();
  if (begun_) next_.EndPiece();
  begun_ = false;
}

void PieceShaper::Pass(std::string_view bytes) {
  if (bytes.empty() || refused_) return;
  if (!begun_) {
    begun_ = next_.BeginPiece();
    refused_ = !begun_;
    if (refused_) return;
  }
  next_.PieceBytes(bytes);
}

void PieceShaper::Hold(std::string_view space) {
  if (space.empty()) return;
  const bool spilled = spilledSpace_ && spilledSpace_->Size() > 0;
  if (!spilled && heldSpace_.size() + space.size() <= heldInMemory_) {
    heldSpace_.append(space);
    return;
  }
  if (!spilledSpace_) spilledSpace_ = std::make_unique<TemporaryFile>();
  spilledSpace_->Append(heldSpace_);
  heldSpace_.clear();
  spilledSpace_->Append(space);
}

void PieceShaper::PassHeldSpace() {
  if (spilledSpace_ && spilledSpace_->Size() > 0) {
    for (std::string_view block = spilledSpace_->ReadNext(); !block.empty();
         block = spilledSpace_->ReadNext()) {
      Pass(block);
    }
    spilledSpace_->Clear();
  }
  Pass(heldSpace_);
  heldSpace_.clear();
}

void PieceShaper::DropHeldSpace() {
  heldSpace_.clear();
  if (spilledSpace_ && spilledSpace_->Size() > 0) spilledSpace_->Clear();
}

}  // namespace varkello
