// The options of a run: how the text is cut, what becomes of each piece, and how the files are
// numbered. One set of rules for the window, the command line and the forecast of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varkello {

// How wide the numbers in the file names are.
struct NumberWidth {
  enum class Kind {
    Plain,  // as many digits as the number needs: 1, 2, … 10
    Fixed,  // zero-padded to at least `digits`: 01, 02, … 10, … 100
    Auto,   // as wide as the last number of the run, so that all names of a run sort
  };
  Kind kind = Kind::Plain;
  int digits = 0;  // for Fixed
};

struct SplitRules {
  // Cut at every occurrence of the whole delimiter text, where line breaks of any form (LF,
  // CR LF, CR) are alike; otherwise at its first character, byte for byte.
  bool wholeDelimiter = false;
  // A piece that starts with a double quote runs to its closing quote; off, a quote is a byte.
  bool quotes = true;
  // Spaces, tabs, line breaks, vertical tabs and form feeds leave both ends of every piece.
  bool trim = false;
  // A piece that is empty (after trimming) writes no file and takes no number.
  bool skipEmpty = false;
  std::int64_t firstNumber = 1;
  NumberWidth width;

  // Whether the number of files must be known before the first one is written.
  bool NeedsCountFirst() const { return width.kind == NumberWidth::Kind::Auto; }
  // Whether any option differs from the plain run.
  bool AnyOption() const;
};

// Where a text is cut: the delimiter's bytes, whether line breaks of any form are alike, and the
// quote byte, if quoting is on.
struct Cut {
  std::string delimiter;
  bool breaksAlike = false;
  std::optional<char> quote;
};

// The cut that rules make of the delimiter field's text. Fails with "No delimiter given" when it
// is empty.
Cut CutOf(std::string_view delimiterText, const SplitRules& rules);

// How many digits the numbers of a run of `files` files are padded to (0: none).
int PaddedDigits(const SplitRules& rules, std::int64_t files);

// Whether c is one of the bytes trimming removes: space, tab, LF, VT, FF, CR.
inline bool IsTrimmedSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace varkello
