// Finding where whole records end, many at once: the delimiters that stand outside double quotes,
// counted 64 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varkello {

struct RecordScan {
  std::size_t end = 0;      // just past the last delimiter counted; 0 when none
  std::int64_t pieces = 0;  // delimiters counted: pieces that ended
  bool inQuote = false;     // the text ends inside quotes (when fewer than most were counted)
};

// From the start of text, which is outside quotes, counts up to most occurrences of delimiter
// that stand outside double-quoted stretches (a quote opens a stretch and the next one closes
// it, as CSV reads quotes; quote < 0: no quoting). Vectorised where the processor allows.
RecordScan ScanWholePieces(std::string_view text, char delimiter, int quote, std::int64_t most);

}  // namespace varkello
