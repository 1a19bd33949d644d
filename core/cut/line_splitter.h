// Cutting a text into pieces at the lines that match a pattern, as the text streams by.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/piece_sink.h"
#include "core/cut/line_pattern.h"
#include "core/cut/text_cut.h"
#include "core/rules/split_rules.h"

namespace varkello {

// Before: a new piece begins at every line that matches, and the text before the first such line
// is the first piece. After: a piece ends after every line that matches, with its line break,
// and the text after the last one is the last piece. No piece is empty: a text that starts with a
// match (before) has no piece before it, and one that ends with a match (after) none after it. A line
// ends at LF, CR LF or CR and is matched without its break. Nothing of the text is dropped: the
// pieces joined are the text. With CSV quotes a line break inside a quoted stretch ends no line.
//
// For a sink that wants titles, each piece's title is the pattern's first capture group as it
// matched the line that began the piece (before) or ended it (after), else the piece's first line
// that is not blank, without its leading and trailing blanks.
//
// A line is held whole only where it may match: when the pattern must start with one byte at the
// start of a line, the text between such lines streams on untouched.
class LineSplitter final : public TextCut {
 public:
  // The pattern is shared, not compiled again. stop, when given, is looked at after every match:
  // once it is set the cut stops where it is, the piece in progress left unfinished, so that a
  // stop never waits for more than one line's match.
  LineSplitter(const LinePattern& pattern, LineRule::Where where, bool csvQuotes, PieceSink& sink,
               const std::atomic<bool>* stop = nullptr);

  bool Feed(std::string_view block) override;
  bool Finish() override;
  bool InPiece() const override { return begun_; }

  // The longest line held to be matched; a longer one that may match fails the run.
  static constexpr std::size_t kLongestLine = std::size_t{16} << 20;
  // Of a longer line that only names a piece, this much is kept for its title.
  static constexpr std::size_t kLongestTitle = 4096;

 private:
  // What becomes of a line that an earlier block left unfinished.
  enum class OpenLine { none, held, passing };

  // Where the next of two bytes lies in a block, each looked for once a block however often it is
  // asked (memchr from the last find on): so a block is scanned once for line breaks, and once
  // for the pattern's first byte.
  class TwoBytes {
   public:
    TwoBytes(char a, char b) : a_(a), b_(b) {}
    void NewBlock();
    // The first position at or after at that holds either byte, or npos.
    std::size_t From(std::string_view block, std::size_t at);

   private:
    char a_, b_;
    std::size_t nextA_ = 0, nextB_ = 0;
  };

  // Cuts one block: line by line, or where the pattern must start with one byte and no title is
  // sought, from one line that starts with it to the next.
  void FeedBlock(std::string_view block);
  // Holds more of the open line; one too long to hold fails when it may match, else streams on.
  void Hold(std::string_view bytes);
  // Where the line that starts at `at` ends (at its break's first byte), or npos.
  std::size_t LineEnd(std::string_view block, std::size_t at);
  // Whether the line starting at at may match: the pattern's first byte does not rule it out.
  bool MayMatch(std::string_view block, std::size_t at) const;
  // Whether the piece's title is still to be found among its lines.
  bool Hunting() const;
  // A whole line and its break, found by the scan: matched, where it may match, and given to its
  // piece, a piece ending before or after it as the rule says.
  void LineDone(std::string_view line, std::string_view lineBreak, bool mayMatch);
  // The piece's first line that is not blank, for its title.
  void NoteLine(std::string_view line);
  // Bytes of the piece in progress; its first begins it at the sink.
  void Give(std::string_view bytes);
  void Begin();
  // Ends the piece in progress (an empty one begun first), its title told if not yet.
  void EndPiece();
  // The title the piece can be told as it begins, if it is known by then.
  std::optional<std::string> TitleNow() const;

  LinePattern pattern_;
  bool after_;
  bool csv_;
  PieceSink& sink_;
  bool titles_;
  const std::atomic<bool>* stop_;
  bool stopped_ = false;

  bool begun_ = false;  // the sink has begun the piece in progress
  // The piece's title as far as known: its starting match's group, its first line not blank,
  // and for a piece that ends at a match, that match's group.
  std::optional<std::string> startGroup_, firstLine_, endGroup_;
  bool titleGiven_ = false;

  // A CR ended the last block and a line: an LF first in the next belongs to its break, and for a
  // line that matched, the piece ends after it.
  bool afterCarriageReturn_ = false;
  bool endAfterBreak_ = false;
  bool inQuotes_ = false;  // with CSV quotes, within a quoted stretch
  OpenLine open_ = OpenLine::none;
  bool openMayMatch_ = false;
  std::string line_;  // the open line, when held
  TwoBytes breaks_{'\n', '\r'};
  TwoBytes starts_;   // the pattern's first byte in either case
};

}  // namespace varkello
