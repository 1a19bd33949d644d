// A cut checked once and ready for any number of passes over a text: at a delimiter, or at the
// lines a pattern compiled once matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/cut/line_pattern.h"
#include "core/rules/split_rules.h"

namespace varkello {

// Where a text is cut: the delimiter's bytes, whether line breaks of any form are alike, and the
// quote byte, if quoting is on.
struct Cut {
  std::string delimiter;
  bool breaksAlike = false;
  std::optional<char> quote;
  // The quote protects as CSV has it, anywhere in a piece, and stays in it.
  bool csvQuotes = false;
  // A delimiter of one LF takes a CR right before it along: in a CR LF text a line is a line.
  bool lineFeedTakesCarriageReturn = false;
  // Every byte of the text reaches the sink: what is no part of a piece (the delimiter that ended
  // it, enclosing and doubled quotes) as KeptBytes of that piece.
  bool slices = false;
};

struct PreparedCut {
  std::optional<Cut> delimiter;      // at a delimiter, or
  std::optional<LinePattern> lines;  // at the lines that match (SplitRules::lines)
};

// The cut the rules make of the delimiter field's text. Fails with "No delimiter given" when it
// is empty and cuts, with RuleConflict when CSV quotes meet a delimiter holding a double quote,
// and as LinePattern does on a bad pattern.
PreparedCut PrepareCut(std::string_view delimiterText, const SplitRules& rules);

}  // namespace varkello
