// The splitter as a state machine over blocks. Inputs: the delimiter bytes, the quote byte and
// the blocks of the text. Piece bytes are handed on as views into the block (or into the
// delimiter, for delimiter bytes held back at a block's end that turned out to be text), so the
// text is never copied.
#include "core/stream_splitter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace varkello {

StreamSplitter::StreamSplitter(std::string_view delimiter, char quote, PieceSink& sink)
    : delimiterSize_(delimiter.size()), quote_(quote), sink_(sink) {
  // Held-back delimiter bytes are given to the piece as a whole when the match fails; that is
  // only right when no match can start inside them, that is when the first byte never recurs.
  if (delimiter.empty() || delimiter.size() > delimiter_.size() ||
      delimiter.substr(1).find(delimiter[0]) != std::string_view::npos) {
    throw std::invalid_argument("the delimiter must be one character");
  }
  std::copy(delimiter.begin(), delimiter.end(), delimiter_.begin());
}

bool StreamSplitter::InPiece() const {
  return state_ == State::Plain || state_ == State::Quoted || state_ == State::QuotedAtQuote;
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

bool StreamSplitter::Feed(std::string_view block) {
  std::size_t at = 0;
  while (at < block.size()) {
    switch (state_) {
      case State::TextStart:
      case State::AfterDelimiter:
        at = StartPiece(block, at);
        break;
      case State::Plain:
        at = ScanPlain(block, at);
        break;
      case State::Quoted:
        at = ScanQuoted(block, at);
        break;
      case State::QuotedAtQuote:
        if (block[at] == quote_) {  // a doubled quote: one quote byte of the piece
          sink_.PieceBytes(block.substr(at, 1));
          ++at;
          state_ = State::Quoted;
        } else {
          End(State::AfterClosingQuote);
        }
        break;
      case State::AfterClosingQuote:
        at = AfterClosingQuote(block, at);
        break;
      case State::Stopped:
        return false;
    }
  }
  return state_ != State::Stopped;
}

bool StreamSplitter::Finish() {
  switch (state_) {
    case State::TextStart:
      break;
    case State::AfterDelimiter:  // a delimiter as the last byte ends an empty piece
      if (!Begin()) return false;
      End(State::TextStart);
      break;
    case State::Plain:
      GiveCarriedBytes();
      End(State::TextStart);
      break;
    case State::Quoted:  // a quote never closed: the piece runs to the end
    case State::QuotedAtQuote:
      End(State::TextStart);
      break;
    case State::AfterClosingQuote:
      if (matched_ > 0) {  // the start of a delimiter that never completed is a piece
        if (!Begin()) return false;
        GiveCarriedBytes();
        End(State::TextStart);
      }
      break;
    case State::Stopped:
      return false;
  }
  state_ = State::TextStart;
  return true;
}

// At the start of a piece; the delimiter before it, if any, is consumed already. Quoting is
// recognised here and nowhere else.
std::size_t StreamSplitter::StartPiece(std::string_view block, std::size_t at) {
  if (!Begin()) return block.size();
  if (block[at] == quote_) {
    state_ = State::Quoted;
    return at + 1;
  }
  state_ = State::Plain;
  return at;
}

std::size_t StreamSplitter::ContinueDelimiter(std::string_view rest) {
  const std::string_view wanted = Delimiter().substr(matched_);
  const std::size_t length = std::min(wanted.size(), rest.size());
  if (rest.substr(0, length) != wanted.substr(0, length)) return std::string_view::npos;
  matched_ += length;
  return length;
}

void StreamSplitter::GiveCarriedBytes() {
  if (matched_ > 0) sink_.PieceBytes(Delimiter().substr(0, matched_));
  matched_ = 0;
}

std::size_t StreamSplitter::ScanPlain(std::string_view block, std::size_t at) {
  if (matched_ > 0) {
    const std::size_t used = ContinueDelimiter(block.substr(at));
    if (used == std::string_view::npos) {
      GiveCarriedBytes();
    } else if (matched_ == delimiterSize_) {
      matched_ = 0;
      End(State::AfterDelimiter);
      return at + used;
    } else {
      return block.size();  // the block was shorter than the rest of the delimiter
    }
  }
  const std::string_view rest = block.substr(at);
  std::size_t hit;
  if (delimiterSize_ == 1) {
    const void* found = std::memchr(rest.data(), delimiter_[0], rest.size());
    hit = found == nullptr
              ? std::string_view::npos
              : static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
  } else {
    hit = rest.find(Delimiter());
  }
  if (hit != std::string_view::npos) {
    if (hit > 0) sink_.PieceBytes(rest.substr(0, hit));
    End(State::AfterDelimiter);
    return at + hit + delimiterSize_;
  }
  // The block may end inside a delimiter: those bytes wait for the next block.
  std::size_t held = std::min(delimiterSize_ - 1, rest.size());
  while (held > 0 && rest.substr(rest.size() - held) != Delimiter().substr(0, held)) --held;
  if (rest.size() > held) sink_.PieceBytes(rest.substr(0, rest.size() - held));
  matched_ = held;
  return block.size();
}

// A quoted piece ends at the first quote byte not followed by another; each doubled quote gives
// one quote byte.
std::size_t StreamSplitter::ScanQuoted(std::string_view block, std::size_t at) {
  for (;;) {
    const std::string_view rest = block.substr(at);
    const void* found = std::memchr(rest.data(), quote_, rest.size());
    if (found == nullptr) {
      if (!rest.empty()) sink_.PieceBytes(rest);
      return block.size();
    }
    const std::size_t quoteAt =
        at + static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
    if (quoteAt + 1 == block.size()) {  // doubled or closing: the next block tells
      if (quoteAt > at) sink_.PieceBytes(block.substr(at, quoteAt - at));
      state_ = State::QuotedAtQuote;
      return block.size();
    }
    if (block[quoteAt + 1] == quote_) {
      sink_.PieceBytes(block.substr(at, quoteAt + 1 - at));
      at = quoteAt + 2;
      continue;
    }
    if (quoteAt > at) sink_.PieceBytes(block.substr(at, quoteAt - at));
    End(State::AfterClosingQuote);
    return quoteAt + 1;
  }
}

// After a closing quote a delimiter is consumed as the separator; any other byte starts the next
// piece at once. That byte is never a quote, or the quote before it would have been doubled.
std::size_t StreamSplitter::AfterClosingQuote(std::string_view block, std::size_t at) {
  const std::size_t used = ContinueDelimiter(block.substr(at));
  if (used != std::string_view::npos) {
    if (matched_ == delimiterSize_) {
      matched_ = 0;
      state_ = State::AfterDelimiter;
    }
    return at + used;
  }
  if (!Begin()) return block.size();
  state_ = State::Plain;
  GiveCarriedBytes();
  return at;
}

}  // namespace varkello
