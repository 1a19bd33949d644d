// The loop of ScanRecordFields, written once for any width of vector: Masks gives the places of
// 64 bytes that hold the delimiter, the separator and the quote (sse2_masks.h, avx2_masks.h, or
// the portable one in field_scan.cpp), and PrefixXorOf (record_scan_64.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "core/cut/scan/field_scan.h"

namespace varkello::record_scan {

template <typename Masks>
std::size_t ScanFields(std::string_view text, const Masks& masks, const FieldScanRule& rule,
                       std::span<RecordField> places) {
  const bool quoting = rule.quote >= 0;
  const std::size_t firstStart = rule.field == 1 ? 0 : RecordField::kNone;
  std::size_t found = 0;
  bool inQuote = false;
  std::size_t separators = 0;  // of the record in progress
  RecordField place{0, firstStart, RecordField::kNone};
  for (std::size_t at = 0; at < text.size() && found < places.size(); at += 64) {
    const char* bytes = text.data() + at;
    std::uint64_t valid = ~std::uint64_t{0};
    char last[64];
    if (text.size() - at < 64) {  // the last bytes, in a 64 of their own
      const std::size_t left = text.size() - at;
      std::memset(last, 0, sizeof last);
      std::memcpy(last, bytes, left);
      bytes = last;
      valid = (std::uint64_t{1} << left) - 1;
    }
    std::uint64_t ends = 0, seps = 0, quotes = 0;
    masks.Of(bytes, ends, seps, quotes);
    if (quoting && (quotes != 0 || inQuote)) {
      const std::uint64_t inside = Masks::PrefixXorOf(quotes) ^ (inQuote ? ~std::uint64_t{0} : 0);
      ends &= ~inside;
      seps &= ~inside;
      inQuote = (inside >> 63) != 0;
    }
    ends &= valid;
    seps = rule.field == 0 ? 0 : seps & valid;
    for (std::uint64_t marks = ends | seps; marks != 0; marks &= marks - 1) {
      const int i = __builtin_ctzll(marks);
      const std::size_t pos = at + static_cast<std::size_t>(i);
      if ((ends >> i & 1) != 0) {
        if (place.fieldStart != RecordField::kNone && place.fieldEnd == RecordField::kNone) {
          place.fieldEnd = pos;
        }
        place.end = pos + 1;
        places[found++] = place;
        if (found == places.size()) return found;
        separators = 0;
        place = {0, rule.field == 1 ? pos + 1 : RecordField::kNone, RecordField::kNone};
      } else if (++separators + 1 == rule.field) {
        place.fieldStart = pos + 1;
      } else if (separators == rule.field) {
        place.fieldEnd = pos;
      }
    }
  }
  return found;
}

// The forms of the scan there are: byte by byte everywhere, with SSE2 and AVX2 on x86-64.
using FieldScan = std::size_t (*)(std::string_view text, const FieldScanRule& rule,
                                  std::span<RecordField> places);
std::size_t ScanFieldsPortable(std::string_view text, const FieldScanRule& rule,
                               std::span<RecordField> places);
std::size_t ScanFieldsSse2(std::string_view text, const FieldScanRule& rule,
                           std::span<RecordField> places);
std::size_t ScanFieldsAvx2(std::string_view text, const FieldScanRule& rule,
                           std::span<RecordField> places);

}  // namespace varkello::record_scan
