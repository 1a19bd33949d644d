// Collecting and counting the streaming splitter's pieces for a text held whole.
#include "core/run/split_delimited_text.h"

#include "core/run/prepared_run.h"

namespace varkello {
namespace {

// A piece that arrives in one part lying in the text is a view into it; one in several parts (a
// quoted piece with doubled quotes, a trimmed piece with inner white space), or in a part from
// elsewhere (bytes the splitter held back), gets bytes of its own. Parts from elsewhere are copied
// at once: they are valid only during the call.
class PieceCollector final : public PieceSink {
 public:
  PieceCollector(PieceList& pieces, std::string_view text) : pieces_(pieces), text_(text) {}

  bool BeginPiece() override {
    view_ = {};
    any_ = false;
    owned_ = false;
    return true;
  }
  void PieceBytes(std::string_view bytes) override {
    if (!any_ && InText(bytes)) {
      view_ = bytes;
      any_ = true;
      return;
    }
    if (!owned_) joined_.assign(view_);
    joined_.append(bytes);
    any_ = true;
    owned_ = true;
  }
  void EndPiece() override {
    if (owned_) {
      pieces_.AppendOwned(std::move(joined_));
      joined_.clear();
    } else {
      pieces_.AppendView(view_);
    }
  }

 private:
  bool InText(std::string_view bytes) const {
    return bytes.data() >= text_.data() &&
           bytes.data() + bytes.size() <= text_.data() + text_.size();
  }

  PieceList& pieces_;
  std::string_view text_;
  std::string_view view_;
  std::string joined_;
  bool any_ = false;
  bool owned_ = false;
};

}  // namespace

PieceList SplitDelimitedText(std::string_view text, std::string_view delimiterText,
                             const SplitRules& rules) {
  const PreparedRun run({std::string(delimiterText), {}, {}, {}, rules});
  PieceList pieces;
  PieceCollector collector(pieces, text);
  const std::unique_ptr<PieceCutter> cutter = run.Cutter(collector);
  cutter->Feed(text);
  cutter->Finish();
  return pieces;
}

}  // namespace varkello
