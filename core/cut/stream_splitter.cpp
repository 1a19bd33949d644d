// The splitter as a state machine over blocks. Inputs: the cut (delimiter, whether line breaks are
// alike, the quote byte) and the blocks of the text. The delimiter is matched token by token (a
// byte, or a line break of any form) with the Knuth–Morris–Pratt fallback, after a memchr jump to
// the next place where its first token can start. Piece bytes are handed on as views into the
// block, in one part per block and piece where possible (or into a small carry, for delimiter
// bytes held back at a block's end that turned out to be text), so the text is never copied.
#include "core/cut/stream_splitter.h"

#include <algorithm>
#include <cstring>

#include "core/cut/scan/record_scan.h"

namespace varkello {
namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kUndecided = kNone - 1;
// Delimiters of more tokens are matched token by token from where they may start.
constexpr std::size_t kLongestLookedAtWhole = 8;
// How many dropped tokens and carried bytes may pile up before they are let go of.
constexpr std::size_t kForgetAfter = 4096;

std::size_t Find(std::string_view block, std::size_t at, char byte) {
  const void* found = std::memchr(block.data() + at, byte, block.size() - at);
  return found == nullptr
             ? kNone
             : static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
}

}  // namespace

StreamSplitter::StreamSplitter(const Cut& cut, PieceSink& sink)
    : breaksAlike_(cut.breaksAlike),
      quote_(cut.quote ? static_cast<unsigned char>(*cut.quote) : -1),
      quoteByte_(cut.quote.value_or('\0')),
      csvQuotes_(cut.quote && cut.csvQuotes),
      lineFeedTakesCarriageReturn_(cut.lineFeedTakesCarriageReturn && !cut.breaksAlike &&
                                   cut.delimiter == "\n"),
      slices_(cut.slices),
      holdCarriageReturn_(lineFeedTakesCarriageReturn_ || (slices_ && breaksAlike_)),
      sink_(sink) {
  const std::string_view delimiter = cut.delimiter;
  for (std::size_t at = 0; at < delimiter.size();) {
    std::size_t length = 0;
    tokens_.push_back(TokenAt(delimiter, at, length));
    at += length;
  }
  // A single byte is found fastest by memchr; anything longer, or a line break (a CR or an LF, and
  // in a text of lines a frequent one), by its first two bytes together.
  const auto addStart = [](ByteSet& set, Token token) {
    if (token != kBreak) return set.Add(static_cast<unsigned char>(token));
    set.Add('\r');
    set.Add('\n');
  };
  findPairs_ = tokens_.size() > 1 || tokens_[0] == kBreak;
  addStart(firstBytes_, tokens_[0]);
  if (tokens_.size() > 1) {
    addStart(secondBytes_, tokens_[1]);
    if (tokens_[0] == kBreak) secondBytes_.Add('\n');  // the LF of a first break CR LF
  }
  if (csvQuotes_) {
    // A quote is found by itself; the delimiter then by its first byte alone (at most two
    // values: a line break's CR and LF), checked whole where it stands.
    delimiterOrQuote_ = firstBytes_;
    delimiterOrQuote_.Add(static_cast<unsigned char>(quoteByte_));
  }
  // Slices cut at one byte, with quotes as CSV has them or none, are whole records the record
  // scan can count many at a time.
  wholePiecesAtOnce_ =
      slices_ && tokens_.size() == 1 && tokens_[0] != kBreak && (quote_ < 0 || csvQuotes_);
  // fallback_[q]: the longest proper prefix of the first q tokens that is also their suffix.
  fallback_.assign(tokens_.size() + 1, 0);
  for (std::size_t q = 1, k = 0; q < tokens_.size(); ++q) {
    while (k > 0 && tokens_[q] != tokens_[k]) k = fallback_[k];
    if (tokens_[q] == tokens_[k]) ++k;
    fallback_[q + 1] = k;
  }
}

bool StreamSplitter::InPiece() const {
  return state_ == State::Plain || state_ == State::Quoted || state_ == State::QuotedAtQuote ||
         state_ == State::CsvStretch || (slices_ && state_ == State::AfterClosingQuote);
}

void StreamSplitter::Keep(std::string_view bytes) {
  if (slices_ && !bytes.empty()) sink_.KeptBytes(bytes);
}

void StreamSplitter::EndAfterClosingQuote() {
  if (slices_) {
    End(State::AfterDelimiter);
  } else {
    state_ = State::AfterDelimiter;
  }
}

bool StreamSplitter::Begin() {
  if (sink_.BeginPiece()) return true;
  state_ = State::Stopped;
  return false;
}

void StreamSplitter::End(State next) {
  sink_.EndPiece();
  state_ = next;
}

StreamSplitter::Token StreamSplitter::TokenAt(std::string_view block, std::size_t at,
                                              std::size_t& length) const {
  const char byte = block[at];
  length = 1;
  if (!breaksAlike_ || (byte != '\r' && byte != '\n')) return static_cast<unsigned char>(byte);
  if (byte == '\r' && at + 1 < block.size() && block[at + 1] == '\n') length = 2;
  return kBreak;
}

bool StreamSplitter::Feed(std::string_view block) {
  if (state_ == State::Stopped) return false;
  if (block.empty()) return true;
  if (!holdCarriageReturn_) return FeedBlock(block);
  // A CR at a block's end waits for the next block's first byte, so that a CR LF is always seen
  // whole, within one block: the LF then goes to the sink with its CR.
  if (heldCarriageReturn_) {
    heldCarriageReturn_ = false;
    const bool lineFeedFollows = block[0] == '\n';
    if (!FeedBlock(lineFeedFollows ? std::string_view("\r\n", 2) : std::string_view("\r", 1))) {
      return false;
    }
    if (lineFeedFollows) block.remove_prefix(1);
  }
  if (!block.empty() && block.back() == '\r') {
    heldCarriageReturn_ = true;
    block.remove_suffix(1);
  }
  return block.empty() || FeedBlock(block);
}

bool StreamSplitter::FeedBlock(std::string_view block) {
  std::size_t at = 0;
  if (block[0] == '\n' && carriageReturn_ == CarriageReturn::Held) {
    carry_ += '\n';  // the held CR was the first half of a CR LF
    ++heldLengths_.back();
    at = 1;
  } else if (block[0] == '\n' && carriageReturn_ == CarriageReturn::EndedDelimiter) {
    at = 1;  // the rest of the CR LF that ended the delimiter
  }
  carriageReturn_ = CarriageReturn::None;
  pieceFrom_ = heldFrom_ = at;
  while (at < block.size()) {
    switch (state_) {
      case State::TextStart:
      case State::AfterDelimiter:
        at = StartPiece(block, at);
        break;
      case State::Plain:
      case State::AfterClosingQuote:
        at = ScanForDelimiter(block, at);
        break;
      case State::Quoted:
        at = ScanQuoted(block, at);
        break;
      case State::QuotedAtQuote:
        if (block[at] == quoteByte_) {  // a doubled quote: one quote of the piece
          sink_.PieceBytes(block.substr(at, 1));
          Keep(block.substr(at, 1));  // the other, the same byte
          ++at;
          state_ = State::Quoted;
        } else {
          Keep(std::string_view(&quoteByte_, 1));  // the closing quote, at the last block's end
          if (slices_) {
            state_ = State::AfterClosingQuote;
          } else {
            End(State::AfterClosingQuote);
          }
        }
        break;
      case State::CsvStretch:
        at = ScanCsvStretch(block, at);
        break;
      case State::Stopped:
        return false;
    }
  }
  // A CSV quote at the block's end leaves the piece's bytes before it pending.
  if ((state_ == State::Plain || state_ == State::CsvStretch) && matched_ == 0) {
    GivePending(block, block.size());
  }
  return state_ != State::Stopped;
}

bool StreamSplitter::Finish() {
  if (heldCarriageReturn_) {
    heldCarriageReturn_ = false;
    if (!FeedBlock(std::string_view("\r", 1))) return false;
  }
  switch (state_) {
    case State::TextStart:
      break;
    case State::AfterDelimiter:  // a delimiter as the last thing ends an empty piece
      if (!Begin()) return false;
      End(State::TextStart);
      break;
    case State::Plain:  // the start of a delimiter that never completed is text
      if (!Carried().empty()) sink_.PieceBytes(Carried());
      End(State::TextStart);
      break;
    case State::QuotedAtQuote:  // the quote at the end closed the piece
      Keep(std::string_view(&quoteByte_, 1));
      End(State::TextStart);
      break;
    case State::Quoted:  // a quote never closed: the piece runs to the end
    case State::CsvStretch:
      End(State::TextStart);
      break;
    case State::AfterClosingQuote:
      if (slices_) sink_.EndPiece();
      if (matched_ > 0) {
        if (!Begin()) return false;
        sink_.PieceBytes(Carried());
        End(State::TextStart);
      }
      break;
    case State::Stopped:
      return false;
  }
  ClearHeld();
  state_ = State::TextStart;
  carriageReturn_ = CarriageReturn::None;
  return true;
}

// At the start of a piece; the delimiter before it, if any, is consumed already. Quoting is
// recognised here and nowhere else.
std::size_t StreamSplitter::StartPiece(std::string_view block, std::size_t at) {
  if (wholePiecesAtOnce_ && state_ == State::AfterDelimiter) {
    const std::int64_t most = sink_.WholePiecesAtOnce();
    if (most > 0) return TakeWholePieces(block, at, most);
  }
  if (!Begin()) return block.size();
  if (quote_ >= 0 && !csvQuotes_ && block[at] == quoteByte_) {
    ++quotedPieces_;
    Keep(block.substr(at, 1));
    state_ = State::Quoted;
    return at + 1;
  }
  state_ = State::Plain;
  pieceFrom_ = at;
  return at;
}

// Records by the dozen: the sink takes up to most whole pieces at once, found by the record
// scan; what is left of the block is a piece begun.
std::size_t StreamSplitter::TakeWholePieces(std::string_view block, std::size_t at,
                                            std::int64_t most) {
  const RecordScan scan =
      ScanWholePieces(block.substr(at), static_cast<char>(tokens_[0]), quote_, most);
  if (scan.pieces > 0) {
    sink_.WholePieces(block.substr(at, scan.end), scan.pieces);
    at += scan.end;
    if (at == block.size() || scan.pieces == most) return at;  // the next byte starts a piece
  }
  if (!Begin()) return block.size();
  state_ = scan.inQuote ? State::CsvStretch : State::Plain;
  pieceFrom_ = at;
  return block.size();  // its bytes are pending, given on as the block ends
}

std::size_t StreamSplitter::NextCandidate(std::string_view block, std::size_t at) const {
  if (csvQuotes_) return FindBytePair(block, at, delimiterOrQuote_, ByteSet());
  if (!findPairs_) return Find(block, at, static_cast<char>(tokens_[0]));
  return FindBytePair(block, at, firstBytes_, secondBytes_);
}

void StreamSplitter::GivePending(std::string_view block, std::size_t upTo) {
  if (upTo > pieceFrom_) sink_.PieceBytes(block.substr(pieceFrom_, upTo - pieceFrom_));
  pieceFrom_ = upTo;
}

void StreamSplitter::ClearHeld() {
  matched_ = 0;
  carry_.clear();
  carryStart_ = 0;
  heldLengths_.clear();
  heldStart_ = 0;
}

bool StreamSplitter::OpenPieceForText() {
  if (state_ != State::AfterClosingQuote) return true;
  if (slices_) sink_.EndPiece();  // the quoted piece's slice ends where this text begins
  if (!Begin()) return false;
  state_ = State::Plain;
  pieceFrom_ = heldFrom_;
  return true;
}

void StreamSplitter::DropHeld(std::size_t count) {
  if (!OpenPieceForText()) return;
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) bytes += heldLengths_[heldStart_ + k];
  heldStart_ += count;
  matched_ -= count;
  // What was dropped is forgotten only now and then, so that a long match that slides along a
  // self-similar text costs time in proportion to the text, not to the text times the match.
  if (heldStart_ > kForgetAfter && heldStart_ > heldLengths_.size() / 2) {
    heldLengths_.erase(heldLengths_.begin(),
                       heldLengths_.begin() + static_cast<std::ptrdiff_t>(heldStart_));
    heldStart_ = 0;
  }
  if (!Carried().empty()) {  // a token lies wholly in the carry or wholly in the block
    const std::size_t fromCarry = std::min(bytes, Carried().size());
    sink_.PieceBytes(Carried().substr(0, fromCarry));
    carryStart_ += fromCarry;
    if (carryStart_ > kForgetAfter && carryStart_ > carry_.size() / 2) {
      carry_.erase(0, carryStart_);
      carryStart_ = 0;
    }
    bytes -= fromCarry;
  }
  heldFrom_ += bytes;  // in the block they join the piece's pending bytes
  if (matched_ == 0) {
    heldLengths_.clear();
    heldStart_ = 0;
  }
}

std::size_t StreamSplitter::WholeDelimiterAt(std::string_view block, std::size_t at) const {
  std::size_t end = at;
  for (const Token wanted : tokens_) {
    if (end == block.size()) return kUndecided;
    std::size_t length = 0;
    if (TokenAt(block, end, length) != wanted) return kNone;
    end += length;
  }
  return end;
}

std::size_t StreamSplitter::ScanForDelimiter(std::string_view block, std::size_t at) {
  std::size_t pos = at;
  for (;;) {
    if (matched_ == 0) {
      if (state_ == State::Plain) {
        pos = NextCandidate(block, pos);
        if (pos == kNone) {
          GivePending(block, block.size());
          return block.size();
        }
        if (csvQuotes_ && block[pos] == quoteByte_) {  // its bytes stay pending in the piece
          state_ = State::CsvStretch;
          return pos + 1;
        }
        // Most places are decided within the block at once, without holding anything back; only
        // a delimiter cut by the block's end, or one too long to look at whole at every place,
        // goes through the token-by-token match below, whose fallback keeps it linear.
        const std::size_t end =
            tokens_.size() > kLongestLookedAtWhole ? kUndecided : WholeDelimiterAt(block, pos);
        if (end == kNone) {
          std::size_t length = 0;
          TokenAt(block, pos, length);
          pos += length;
          continue;
        }
        if (end != kUndecided) {
          std::size_t from = pos;
          if (lineFeedTakesCarriageReturn_ && pos > pieceFrom_ && block[pos - 1] == '\r') --from;
          GivePending(block, from);
          Keep(block.substr(from, end - from));
          if (end == block.size() && tokens_.back() == kBreak && block[end - 1] == '\r') {
            carriageReturn_ = CarriageReturn::EndedDelimiter;
          }
          End(State::AfterDelimiter);
          return end;
        }
      } else {
        pieceFrom_ = pos;  // right after a closing quote: no piece yet
        if (lineFeedTakesCarriageReturn_ && block.substr(pos).starts_with("\r\n")) {
          Keep(block.substr(pos, 2));
          EndAfterClosingQuote();
          return pos + 2;
        }
      }
      heldFrom_ = pos;
      if (pos == block.size()) return pos;
    }
    if (pos == block.size()) {  // the block ends inside a match: its bytes wait for the next one
      GivePending(block, heldFrom_);
      carry_.append(block.substr(heldFrom_));
      return block.size();
    }
    std::size_t length = 0;
    const Token token = TokenAt(block, pos, length);
    while (matched_ > 0 && tokens_[matched_] != token) {
      DropHeld(matched_ - fallback_[matched_]);
      if (state_ == State::Stopped) return block.size();
    }
    if (tokens_[matched_] != token) {  // no match starts here
      if (!OpenPieceForText()) return block.size();
      if (csvQuotes_ && token == quote_) {
        state_ = State::CsvStretch;
        return pos + 1;
      }
      pos += length;
      continue;
    }
    heldLengths_.push_back(static_cast<std::uint8_t>(length));
    ++matched_;
    pos += length;
    const bool carriageReturnAtEnd =
        pos == block.size() && token == kBreak && length == 1 && block[pos - 1] == '\r';
    if (matched_ < tokens_.size()) {
      if (carriageReturnAtEnd) carriageReturn_ = CarriageReturn::Held;
      continue;
    }
    GivePending(block, heldFrom_);  // with a carry, nothing is pending: it held the piece's end
    Keep(Carried());
    Keep(block.substr(heldFrom_, pos - heldFrom_));
    ClearHeld();
    if (carriageReturnAtEnd) carriageReturn_ = CarriageReturn::EndedDelimiter;
    if (state_ == State::Plain) {
      End(State::AfterDelimiter);
    } else {
      EndAfterClosingQuote();
    }
    return pos;
  }
}

// A quoted piece ends at the first quote byte not followed by another; each doubled quote gives
// one quote byte.
std::size_t StreamSplitter::ScanQuoted(std::string_view block, std::size_t at) {
  const char quote = quoteByte_;
  for (;;) {
    const std::size_t quoteAt = Find(block, at, quote);
    if (quoteAt == kNone) {
      if (at < block.size()) sink_.PieceBytes(block.substr(at));
      return block.size();
    }
    if (quoteAt + 1 == block.size()) {  // doubled or closing: the next block tells
      if (quoteAt > at) sink_.PieceBytes(block.substr(at, quoteAt - at));
      state_ = State::QuotedAtQuote;
      return block.size();
    }
    if (block[quoteAt + 1] == quote) {
      sink_.PieceBytes(block.substr(at, quoteAt + 1 - at));
      Keep(block.substr(quoteAt + 1, 1));
      at = quoteAt + 2;
      continue;
    }
    if (quoteAt > at) sink_.PieceBytes(block.substr(at, quoteAt - at));
    Keep(block.substr(quoteAt, 1));
    if (slices_) {
      state_ = State::AfterClosingQuote;  // its slice takes a delimiter that follows along
    } else {
      End(State::AfterClosingQuote);
    }
    return quoteAt + 1;
  }
}

// Within CSV quotes nothing cuts: the stretch's bytes stay pending in the piece up to the next
// quote, which closes it (a doubled quote closes and at once opens another).
std::size_t StreamSplitter::ScanCsvStretch(std::string_view block, std::size_t at) {
  const std::size_t quoteAt = Find(block, at, quoteByte_);
  if (quoteAt == kNone) {
    GivePending(block, block.size());
    return block.size();
  }
  state_ = State::Plain;
  return quoteAt + 1;
}

}  // namespace varkello
