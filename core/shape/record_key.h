// The key of a record: the field or the part of it that picks the record's file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cut/line_pattern.h"
#include "core/cut/scan/field_scan.h"
#include "core/rules/split_rules.h"

namespace varkello {

// Reads the key of each record by a KeyRule. A field is the text between two separators; under
// CSV quotes a quoted field's key is the text between its quotes, a doubled quote as one, and a
// separator inside quotes separates nothing. Spaces around a key stay. A record with too few
// fields, or that the pattern does not match, has the empty key.
class RecordKey {
 public:
  // csvQuotes: the records' quotes are CSV's. pattern: the key pattern, compiled, when the rule
  // has one.
  RecordKey(const KeyRule& rule, bool csvQuotes, std::optional<LinePattern> pattern);

  // The first piece of the text: it names the separator where none was given, and, as the
  // header, the field a name stands for. Fails with RefusedRule when the header does not hold the
  // field's name, naming the fields it does hold.
  void FirstPiece(std::string_view piece, bool isHeader);
  // The key of a record (its bytes without the delimiter that ended it), valid until the next
  // call.
  std::string_view KeyOf(std::string_view record);

  // Where the key is a field: its number (1 the first) and the separator, for a scan that finds
  // the field of many records at once; nothing where a pattern reads keys, or the separator is
  // also a line break, the quote or the delimiter. Known after FirstPiece.
  std::optional<FieldScanRule> FieldRule(char delimiter, int quote) const;
  // The key of a record whose key field the scan found at field (in its bytes as they stand);
  // endsRecord: the field is the record's last. Valid until the next call.
  std::string_view KeyOfField(std::string_view field, bool endsRecord) {
    // Most keys are neither quoted nor the record's last field: they are the field as it stands.
    if (!endsRecord && (!csv_ || field.empty() || field.front() != '"')) return field;
    return KeyOfLastOrQuotedField(field, endsRecord);
  }

 private:
  friend std::vector<std::string> FieldsOf(std::string_view, char, bool);
  // Where the next separator outside quotes is, from at on, or npos.
  std::size_t SeparatorFrom(std::string_view record, std::size_t at) const;
  // Field n of a record (1 is the first) as its key reads; nothing when it has fewer fields.
  std::optional<std::string_view> FieldOf(std::string_view record, std::size_t n);
  // A field as its key reads: under CSV quotes, a quoted one as what its quotes hold.
  std::string_view Unquoted(std::string_view field);
  std::string_view KeyOfLastOrQuotedField(std::string_view field, bool endsRecord);

  KeyRule rule_;
  bool csv_;
  std::optional<LinePattern> pattern_;
  char separator_;
  std::size_t field_ = 0;  // 1-based, once known
  std::string key_;
};

// The fields of a record (a header, say) as keys read them.
std::vector<std::string> FieldsOf(std::string_view record, char separator, bool csvQuotes);

// The separator of , ; TAB | that text holds most often outside quotes (a comma where none).
char MostFrequentSeparator(std::string_view text, bool csvQuotes);

}  // namespace varkello
