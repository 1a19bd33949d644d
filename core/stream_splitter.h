// Cutting a text into pieces at a delimiter as the text streams by, with double-quoted pieces
// protected. The program's one implementation of the cutting rules.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/piece_sink.h"

namespace varkello {

// Cuts the text fed to it block by block at every occurrence of the delimiter (one UTF-8
// character of 1 to 4 bytes). A piece that starts with the quote byte runs to its closing quote,
// keeps the delimiters inside it and has each doubled quote reduced to one. An empty text gives
// no pieces; nothing else is dropped. The blocks may be of any size: a delimiter, a doubled quote
// or a closing quote cut in two by a block boundary is recognised all the same.
class StreamSplitter {
 public:
  // Fails with std::invalid_argument when delimiter is empty, longer than four bytes, or repeats
  // its first byte (which a UTF-8 character never does).
  StreamSplitter(std::string_view delimiter, char quote, PieceSink& sink);

  // Cuts the next block of the text. False once the sink refused a piece: the rest is ignored.
  bool Feed(std::string_view block);
  // The text has ended: the last piece, if any, is delivered. False when the sink refused it.
  bool Finish();
  // Whether a piece has begun and not yet ended.
  bool InPiece() const;

 private:
  enum class State {
    TextStart,          // no byte seen yet
    AfterDelimiter,     // a delimiter was consumed: another piece follows, empty at the end
    Plain,              // inside a plain piece
    Quoted,             // inside a quoted piece
    QuotedAtQuote,      // a quote byte in a quoted piece ended the last block
    AfterClosingQuote,  // a quoted piece ended; a delimiter here is consumed
    Stopped,            // the sink refused a piece
  };

  bool Begin();
  void End(State next);
  std::size_t StartPiece(std::string_view block, std::size_t at);
  std::size_t ScanPlain(std::string_view block, std::size_t at);
  std::size_t ScanQuoted(std::string_view block, std::size_t at);
  std::size_t AfterClosingQuote(std::string_view block, std::size_t at);
  // Matches rest against the delimiter after its first matched_ bytes: how many bytes of rest
  // matched (matched_ grows by as many), or npos when rest does not go on with the delimiter.
  std::size_t ContinueDelimiter(std::string_view rest);
  // Held-back delimiter bytes that turned out to be text go to the piece.
  void GiveCarriedBytes();
  std::string_view Delimiter() const { return {delimiter_.data(), delimiterSize_}; }

  std::array<char, 4> delimiter_{};
  std::size_t delimiterSize_;
  char quote_;
  PieceSink& sink_;
  State state_ = State::TextStart;
  std::size_t matched_ = 0;  // delimiter bytes at the end of the last block, held back
};

}  // namespace varkello
