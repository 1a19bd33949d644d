// What becomes of each piece after the cut: white space trimmed from its ends, an empty piece
// skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/held_bytes.h"
#include "core/base/piece_sink.h"
#include "core/rules/split_rules.h"

namespace varkello {

// Stands between the splitter and where the pieces go. Trimming drops white space at a piece's
// start as it comes and keeps white space back until a byte follows it or the piece ends, so
// that inner white space stays and trailing white space goes. Skipping begins a piece at the
// next sink only with its first kept byte, so that an empty piece takes no file and no number.
class PieceShaper final : public PieceSink {
 public:
  // White space kept back beyond heldInMemory bytes goes to a temporary file, so that memory
  // stays bounded whatever the text.
  static constexpr std::size_t kHeldInMemory = HeldBytes::kInMemory;

  PieceShaper(const SplitRules& rules, PieceSink& next, std::size_t heldInMemory = kHeldInMemory);

  bool BeginPiece() override;
  void PieceBytes(std::string_view bytes) override;
  void EndPiece() override;
  void Title(std::string_view title) override;
  bool WantsTitles() const override { return next_.WantsTitles(); }
  // Whether the next sink refused a piece that began there late: nothing more is passed on.
  bool Refused() const { return refused_; }

 private:
  void BeginNext();
  void Pass(std::string_view bytes);
  void PassHeldSpace();

  bool trim_;
  bool skipEmpty_;
  PieceSink& next_;
  bool begun_ = false;        // the next sink has begun this piece
  bool keptAnyByte_ = false;  // a byte of this piece was kept: white space is no longer leading
  bool refused_ = false;
  HeldBytes heldSpace_;
  std::optional<std::string> title_;  // told before the piece began at the next sink
};

}  // namespace varkello
