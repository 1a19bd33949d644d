// Checking the cut once, for every pass that cuts by it.
#include "core/cut/prepared_cut.h"

#include "core/cut/delimiter.h"
#include "core/rules/operation_defaults.h"

namespace varkello {

PreparedCut PrepareCut(std::string_view delimiterText, const SplitRules& rules) {
  PreparedCut prepared;
  if (rules.lines) {
    prepared.lines.emplace(rules.lines->pattern);
    return prepared;
  }
  const std::string_view first = FirstCharacter(delimiterText);  // refuses an empty text
  Cut& cut = prepared.delimiter.emplace();
  cut.delimiter = rules.wholeDelimiter ? delimiterText : first;
  cut.breaksAlike = rules.wholeDelimiter;
  if (rules.quotes == QuoteRule::Csv || (rules.quotes == QuoteRule::Start && !cut.breaksAlike)) {
    cut.quote = kQuote;
  }
  cut.csvQuotes = rules.quotes == QuoteRule::Csv;
  if (cut.csvQuotes && cut.delimiter.find(kQuote) != std::string::npos) {
    throw RuleConflict(RuleConflict::Kind::quoteInCsvDelimiter);
  }
  cut.lineFeedTakesCarriageReturn = !cut.breaksAlike && cut.delimiter == "\n";
  cut.slices = rules.chunks.has_value() || rules.Keyed();
  return prepared;
}

}  // namespace varkello
