// Collecting and counting the streaming splitter's pieces for a text held whole.
#include "core/split_delimited_text.h"

#include "core/stream_splitter.h"

namespace varkello {
namespace {

// A piece that arrives in one part of the text is a view into it; one in several parts (a quoted
// piece with doubled quotes), or held back by the splitter (the start of a delimiter that was
// text after all), gets bytes of its own.
class PieceCollector final : public PieceSink {
 public:
  PieceCollector(PieceList& pieces, std::string_view text) : pieces_(pieces), text_(text) {}

  bool BeginPiece() override {
    parts_ = 0;
    first_ = {};
    return true;
  }
  void PieceBytes(std::string_view bytes) override {
    if (parts_ == 1) joined_.assign(first_);
    if (parts_ == 0) {
      first_ = bytes;
    } else {
      joined_.append(bytes);
    }
    ++parts_;
  }
  void EndPiece() override {
    const bool inText =
        first_.empty() || (first_.data() >= text_.data() &&
                           first_.data() + first_.size() <= text_.data() + text_.size());
    if (parts_ == 1 && !inText) {
      pieces_.AppendOwned(std::string(first_));
    } else if (parts_ <= 1) {
      pieces_.AppendView(first_);
    } else {
      pieces_.AppendOwned(std::move(joined_));
      joined_.clear();
    }
  }

 private:
  PieceList& pieces_;
  std::string_view text_;
  std::string_view first_;
  std::string joined_;
  int parts_ = 0;
};

class PieceCounter final : public PieceSink {
 public:
  bool BeginPiece() override { return true; }
  void PieceBytes(std::string_view) override {}
  void EndPiece() override { ++count; }

  std::int64_t count = 0;
};

}  // namespace

PieceList SplitDelimitedText(std::string_view text, std::string_view delimiter, char quote) {
  PieceList pieces;
  PieceCollector collector(pieces, text);
  StreamSplitter splitter(delimiter, quote, collector);
  splitter.Feed(text);
  splitter.Finish();
  return pieces;
}

std::int64_t CountPieces(std::string_view text, std::string_view delimiter, char quote) {
  TextInMemory source(text);
  return CountPieces(source, delimiter, quote);
}

std::int64_t CountPieces(TextSource& text, std::string_view delimiter, char quote) {
  PieceCounter counter;
  StreamSplitter splitter(delimiter, quote, counter);
  for (;;) {
    const TextSource::Block block = text.Next();
    splitter.Feed(block.bytes);
    if (block.end) break;
  }
  splitter.Finish();
  return counter.count;
}

}  // namespace varkello
