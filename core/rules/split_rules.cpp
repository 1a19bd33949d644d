// The rules' derived values.
#include "core/rules/split_rules.h"

#include "core/base/failure.h"
#include "core/cut/delimiter.h"
#include "core/cut/line_pattern.h"
#include "core/files/piece_file_paths.h"
#include "core/rules/operation_defaults.h"

namespace varkello {
namespace {

const char* MessageOf(RuleConflict::Kind kind) {
  switch (kind) {
    case RuleConflict::Kind::quoteInCsvDelimiter:
      return kQuoteInCsvDelimiter;
    case RuleConflict::Kind::trimInChunks:
      return kTrimInChunks;
    case RuleConflict::Kind::titleInChunks:
      return kTitleInChunks;
  }
  return "";
}

}  // namespace

RuleConflict::RuleConflict(Kind kind) : Failure(MessageOf(kind)), kind_(kind) {}

Cut CutOf(std::string_view delimiterText, const SplitRules& rules) {
  const std::string_view first = FirstCharacter(delimiterText);  // refuses an empty text
  Cut cut;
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
  cut.slices = rules.chunks.has_value();
  if (cut.slices && rules.trim) throw RuleConflict(RuleConflict::Kind::trimInChunks);
  return cut;
}

void CheckRules(std::string_view delimiterText, const SplitRules& rules) {
  if (rules.lines) {
    LinePattern pattern(rules.lines->pattern);
    if (rules.chunks && rules.trim) throw RuleConflict(RuleConflict::Kind::trimInChunks);
  } else {
    CutOf(delimiterText, rules);
  }
  if (!rules.names.empty() && ParseNameTemplate(rules.names).Titled() && rules.chunks) {
    throw RuleConflict(RuleConflict::Kind::titleInChunks);
  }
}

NameTemplate NamesOf(const SplitRules& rules, std::string_view nameStart,
                     std::string_view nameEnd) {
  if (rules.names.empty()) return NameTemplate::Numbered(nameStart, nameEnd);
  return ParseNameTemplate(rules.names);
}

int PaddedDigits(const SplitRules& rules, std::int64_t files) {
  switch (rules.width.kind) {
    case NumberWidth::Kind::Plain:
      return 0;
    case NumberWidth::Kind::Fixed:
      return rules.width.digits;
    case NumberWidth::Kind::Auto:
      break;
  }
  const std::int64_t last = rules.firstNumber + (files > 0 ? files - 1 : 0);
  return static_cast<int>(std::to_string(last).size());
}

}  // namespace varkello
