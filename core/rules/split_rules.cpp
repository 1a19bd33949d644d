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
    case RuleConflict::Kind::filterWithOthers:
      return kFilterWithOthers;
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

std::optional<Compression> ParseCompression(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view format = text.substr(0, colon);
  Compression compression;
  int most = 0;
  if (format == "gzip") {
    compression.format = Compression::Format::gzip;
    most = 9;
  } else if (format == "zstd") {
    compression.format = Compression::Format::zstd;
    most = 19;
  } else {
    return std::nullopt;
  }
  if (colon == std::string_view::npos) return compression;
  const std::string_view level = text.substr(colon + 1);
  if (level.empty() || level.size() > 2) return std::nullopt;
  for (const char digit : level) {
    if (digit < '0' || digit > '9') return std::nullopt;
    compression.level = compression.level * 10 + (digit - '0');
  }
  if (compression.level < 1 || compression.level > most) return std::nullopt;
  return compression;
}

const char* CompressedEnding(Compression::Format format) {
  switch (format) {
    case Compression::Format::none:
      return "";
    case Compression::Format::gzip:
      return ".gz";
    case Compression::Format::zstd:
      return ".zst";
  }
  return "";
}

OutputEncoding ParseOutputEncoding(std::string_view text) {
  if (text == "utf-8" || text == "UTF-8" || text == "utf8" || text == "UTF8") return {};
  if (text == "input") return {OutputEncoding::Kind::input, {}};
  return {OutputEncoding::Kind::named, std::string(text)};
}

}  // namespace varkello
