// Finding where whole records end and where one field of each lies, many records at once: the
// delimiters and the field separators that stand outside double quotes, 64 bytes at a time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace varkello {

struct FieldScanRule {
  char delimiter = '\n';  // ends a record
  char separator = ',';   // ends a field; neither the delimiter nor the quote
  int quote = -1;         // opens a stretch that the next one closes, as CSV reads it; < 0: none
  std::size_t field = 0;  // the field looked for, 1 the first; 0: none, records only
};

struct RecordField {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t end = 0;             // just past the record's delimiter
  std::size_t fieldStart = kNone;  // kNone: the record has fewer fields
  std::size_t fieldEnd = kNone;    // just past the field's last byte
};

// From the start of text, which is a record's start outside quotes, finds up to places.size()
// records, each ended by a delimiter outside quotes, and the place of the rule's field in each;
// says how many it found. Vectorised where the processor allows.
std::size_t ScanRecordFields(std::string_view text, const FieldScanRule& rule,
                             std::span<RecordField> places);

}  // namespace varkello
