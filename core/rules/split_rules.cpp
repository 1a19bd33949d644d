// The rules' derived values.
#include "core/rules/split_rules.h"

#include "core/base/failure.h"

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
    case RuleConflict::Kind::keyWithLines:
      return kKeyWithLines;
    case RuleConflict::Kind::keyWithTrim:
      return kKeyWithTrim;
    case RuleConflict::Kind::keyWithTitle:
      return kKeyWithTitle;
    case RuleConflict::Kind::keyNameWithoutHeader:
      return kKeyNameWithoutHeader;
    case RuleConflict::Kind::keyNamesWithoutKey:
      return kKeyNamesWithoutKey;
    case RuleConflict::Kind::roundRobinWithOthers:
      return kRoundRobinWithOthers;
  }
  return "";
}

}  // namespace

RuleConflict::RuleConflict(Kind kind) : Failure(MessageOf(kind)), kind_(kind) {}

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
