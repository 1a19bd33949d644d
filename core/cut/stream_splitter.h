// Cutting a text into pieces at a delimiter as the text streams by, with double-quoted pieces
// protected. The program's one implementation of the cutting rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/piece_sink.h"
#include "core/cut/scan/byte_pairs.h"
#include "core/cut/prepared_cut.h"
#include "core/cut/text_cut.h"
#include "core/rules/split_rules.h"

namespace varkello {

// Cuts the text fed to it block by block at every occurrence of the cut's delimiter, leftmost
// first, occurrences not overlapping. Where line breaks are alike, CR LF, a lone CR and a lone LF
// are one and the same thing in the delimiter and in the text (CR LF always one break). With a
// quote byte, a piece that starts with it runs to its closing quote, keeps the delimiters inside
// it and has each doubled quote reduced to one; a delimiter right after the closing quote is
// consumed, anything else starts the next piece. With CSV quotes, a quote anywhere opens a
// stretch that the next quote closes, no delimiter inside a stretch cuts, and the quotes stay in
// the piece. A delimiter of one LF may take a CR right before it along. An empty text gives no
// pieces; nothing else is dropped. For slices every other byte goes to the sink as KeptBytes, and
// a piece ends only once the delimiter after its closing quote is read. The blocks may be of any
// size: what a block boundary cuts in two is recognised all the same.
class StreamSplitter final : public TextCut {
 public:
  // The cut as PrepareCut makes it: a delimiter of one character at least, and no CSV quote in it.
  StreamSplitter(const Cut& cut, PieceSink& sink);

  // Cuts the next block of the text. False once the sink refused a piece: the rest is ignored.
  bool Feed(std::string_view block) override;
  // The text has ended: the last piece, if any, is delivered. False when the sink refused it.
  bool Finish() override;
  // Whether a piece has begun and not yet ended.
  bool InPiece() const override;
  // How many pieces so far began with a quote that protected them (the start rule): they end at
  // their closing quote and lose their quotes.
  std::int64_t QuotedPieces() const override { return quotedPieces_; }

 private:
  enum class State {
    TextStart,          // no byte seen yet
    AfterDelimiter,     // a delimiter was consumed: another piece follows, empty at the end
    Plain,              // inside a plain piece
    Quoted,             // inside a quoted piece
    QuotedAtQuote,      // a quote byte in a quoted piece ended the last block
    CsvStretch,         // inside a plain piece, within CSV quotes
    AfterClosingQuote,  // a quoted piece ended; a delimiter here is consumed
    Stopped,            // the sink refused a piece
  };
  // What became of a CR that ended the last block, when it was read as a line break: an LF that
  // starts the next block belongs to it.
  enum class CarriageReturn { None, Held, EndedDelimiter };
  // A delimiter token: a byte, or kBreak for a line break of any form.
  using Token = std::int16_t;
  static constexpr Token kBreak = 256;

  bool FeedBlock(std::string_view block);
  bool Begin();
  // Hands bytes that are no part of a piece to the sink, when it takes slices.
  void Keep(std::string_view bytes);
  // A delimiter after a closing quote was consumed: for slices, the quoted piece ends only now.
  void EndAfterClosingQuote();
  std::size_t ScanCsvStretch(std::string_view block, std::size_t at);
  std::size_t TakeWholePieces(std::string_view block, std::size_t at, std::int64_t most);
  void End(State next);
  std::size_t StartPiece(std::string_view block, std::size_t at);
  // Looks for the delimiter in a plain piece, or right after a closing quote.
  std::size_t ScanForDelimiter(std::string_view block, std::size_t at);
  std::size_t ScanQuoted(std::string_view block, std::size_t at);
  // The next position at or after at where the delimiter's first token may start, or npos.
  std::size_t NextCandidate(std::string_view block, std::size_t at) const;
  // Whether the whole delimiter stands at at, when the block tells: its end, or npos when it does
  // not stand there, or kUndecided when the block ends before that is known.
  std::size_t WholeDelimiterAt(std::string_view block, std::size_t at) const;
  // The token at at, and how many bytes it takes.
  Token TokenAt(std::string_view block, std::size_t at, std::size_t& length) const;
  // The first count held tokens turn out to be text.
  void DropHeld(std::size_t count);
  // Bytes found to be text start a piece after a closing quote.
  bool OpenPieceForText();
  // Hands on the piece bytes of the block from pieceFrom_ up to upTo.
  void GivePending(std::string_view block, std::size_t upTo);
  void ClearHeld();
  // The carried bytes of the match in progress not yet handed on.
  std::string_view Carried() const { return std::string_view(carry_).substr(carryStart_); }

  std::vector<Token> tokens_;
  std::vector<std::size_t> fallback_;  // where a match goes on after a mismatch (KMP)
  bool breaksAlike_;
  int quote_;  // -1: quoting is off
  char quoteByte_ = 0;
  bool csvQuotes_;
  bool lineFeedTakesCarriageReturn_;
  bool slices_;
  // Whether a CR that ends a block is held until the next block's first byte tells whether it
  // is half of a CR LF: for a line feed that takes its CR along, and for slices of a text where
  // line breaks are alike, whose delimiter's LF must reach the sink within its piece.
  bool holdCarriageReturn_;
  bool wholePiecesAtOnce_ = false;  // the sink may take many whole pieces at once
  bool heldCarriageReturn_ = false;
  std::int64_t quotedPieces_ = 0;
  PieceSink& sink_;
  State state_ = State::TextStart;

  // A match in progress: matched_ tokens, whose bytes lie in carry_ (from earlier blocks) and then
  // in the current block from heldFrom_ on; heldLengths_ from heldStart_ on are their lengths.
  std::size_t matched_ = 0;
  std::string carry_;
  std::size_t carryStart_ = 0;  // carry_ before this was handed on already
  std::vector<std::uint8_t> heldLengths_;
  std::size_t heldStart_ = 0;
  std::size_t heldFrom_ = 0;
  std::size_t pieceFrom_ = 0;  // the piece's bytes in the current block not yet handed on
  CarriageReturn carriageReturn_ = CarriageReturn::None;
  // What the delimiter's first two bytes can be, for finding where it may start.
  bool findPairs_ = false;
  ByteSet firstBytes_, secondBytes_;
  ByteSet delimiterOrQuote_;  // with CSV quotes: where a delimiter may start, and the quote
};

}  // namespace varkello
