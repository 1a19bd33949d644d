// Reading the keys of records.
#include "core/shape/record_key.h"

#include <array>
#include <cstring>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"

namespace varkello {

char MostFrequentSeparator(std::string_view text, bool csvQuotes) {
  constexpr std::array<char, 4> kCandidates = {',', ';', '\t', '|'};
  std::array<std::size_t, 4> counts{};
  bool quoted = false;
  for (const char c : text) {
    if (csvQuotes && c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) counts[i] += c == kCandidates[i] ? 1 : 0;
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < kCandidates.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return kCandidates[best];
}

std::vector<std::string> FieldsOf(std::string_view record, char separator, bool csvQuotes) {
  RecordKey reader({0, "", "", separator}, csvQuotes, std::nullopt);
  while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
  std::vector<std::string> fields;
  for (std::size_t n = 1;; ++n) {
    const std::optional<std::string_view> field = reader.FieldOf(record, n);
    if (!field) break;
    fields.emplace_back(*field);
  }
  return fields;
}

RecordKey::RecordKey(const KeyRule& rule, bool csvQuotes, std::optional<LinePattern> pattern)
    : rule_(rule),
      csv_(csvQuotes),
      pattern_(std::move(pattern)),
      separator_(rule.separator),
      field_(static_cast<std::size_t>(rule.field > 0 ? rule.field : 0)) {}

std::size_t RecordKey::SeparatorFrom(std::string_view record, std::size_t at) const {
  // Fields are short: a plain loop beats a library call per field. A quoted stretch is skipped
  // to its closing quote (a doubled quote closes it and opens it again).
  const char* const base = record.data();
  const char* const end = base + record.size();
  for (const char* p = base + at; p < end; ++p) {
    if (*p == separator_) return static_cast<std::size_t>(p - base);
    if (csv_ && *p == '"') {
      const void* close = std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1));
      if (close == nullptr) return std::string_view::npos;
      p = static_cast<const char*>(close);
    }
  }
  return std::string_view::npos;
}

std::optional<std::string_view> RecordKey::FieldOf(std::string_view record, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t f = 1;; ++f) {
    const std::size_t end = SeparatorFrom(record, at);
    if (f == n) {
      const std::string_view field =
          record.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      return Unquoted(field);
    }
    if (end == std::string_view::npos) return std::nullopt;  // too few fields
    at = end + 1;
  }
}

std::string_view RecordKey::Unquoted(std::string_view field) {
  if (!csv_ || !field.starts_with('"')) return field;
  // A quoted field reads as what its quotes hold, a doubled quote as one; what follows the
  // closing quote (nothing, in good CSV) stays.
  key_.clear();
  std::size_t i = 1;
  for (; i < field.size(); ++i) {
    if (field[i] == '"') {
      if (i + 1 < field.size() && field[i + 1] == '"') {
        key_ += '"';
        ++i;
        continue;
      }
      break;
    }
    key_ += field[i];
  }
  if (i + 1 < field.size()) key_.append(field.substr(i + 1));
  return key_;
}

void RecordKey::FirstPiece(std::string_view piece, bool isHeader) {
  if (separator_ == 0) separator_ = MostFrequentSeparator(piece, csv_);
  if (rule_.fieldName.empty() || !isHeader) return;
  while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.remove_suffix(1);
  std::string held;
  for (std::size_t n = 1;; ++n) {
    const std::optional<std::string_view> name = FieldOf(piece, n);
    if (!name) break;
    if (*name == rule_.fieldName) {
      field_ = n;
      return;
    }
    held += (held.empty() ? "" : ", ") + QuotedName(*name);
  }
  throw RefusedRule(RefusedRule::Which::keyField,
                    Failure("--key: the header holds no field " + QuotedName(rule_.fieldName) +
                            "; its fields: " + held));
}

std::string_view RecordKey::KeyOf(std::string_view record) {
  // A record's own line break is no part of its key.
  while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) {
    record.remove_suffix(1);
  }
  if (pattern_) {
    const std::optional<LinePattern::Match> match = pattern_->MatchLine(record);
    if (!match) return {};
    return pattern_->HasGroup() ? match->group.value_or(std::string_view()) : match->whole;
  }
  if (field_ == 0) return {};
  return FieldOf(record, field_).value_or(std::string_view());
}

std::optional<FieldScanRule> RecordKey::FieldRule(char delimiter, int quote) const {
  const int keyQuote = csv_ ? '"' : -1;
  if (pattern_ || field_ == 0 || quote != keyQuote || separator_ == delimiter ||
      separator_ == '\n' || separator_ == '\r' || separator_ == '"') {
    return std::nullopt;
  }
  return FieldScanRule{delimiter, separator_, quote, field_};
}

std::string_view RecordKey::KeyOfLastOrQuotedField(std::string_view field, bool endsRecord) {
  // The record's own line break is no part of its key, as in KeyOf.
  while (endsRecord && !field.empty() && (field.back() == '\n' || field.back() == '\r')) {
    field.remove_suffix(1);
  }
  return Unquoted(field);
}

}  // namespace varkello
