// The record scan. Per 64 bytes: a mask of delimiters and one of quotes; the prefix XOR of the
// quote mask says which places lie inside quotes (it flips at every quote), carried from one 64
// to the next; the delimiters outside are the ends of records (record_scan_64.h). The rest, fewer
// than 64 bytes, goes byte by byte.
#include "core/cut/scan/record_scan.h"

#include "core/cut/scan/record_scan_64.h"

#if defined(__x86_64__)
#include "core/cut/scan/sse2_masks.h"
#endif

namespace varkello {
namespace record_scan {

#if defined(__x86_64__)
bool ScanSse2(std::string_view text, char delimiter, int quote, std::int64_t most, std::size_t& at,
              bool& inQuote, RecordScan& scan) {
  return Scan64s(text, Sse2Masks(delimiter, static_cast<char>(quote)), quote >= 0, most, at,
                 inQuote, scan);
}
#endif

RecordScan ScanWith(Scan scan64, std::string_view text, char delimiter, int quote,
                    std::int64_t most) {
  RecordScan scan;
  if (most <= 0) return scan;
  std::size_t at = 0;
  bool inQuote = false;
  if (scan64 != nullptr && scan64(text, delimiter, quote, most, at, inQuote, scan)) return scan;
  for (; at < text.size(); ++at) {
    const char byte = text[at];
    if (quote >= 0 && byte == static_cast<char>(quote)) {
      inQuote = !inQuote;
    } else if (byte == delimiter && !inQuote) {
      scan.end = at + 1;
      if (++scan.pieces == most) return scan;
    }
  }
  scan.inQuote = inQuote;
  return scan;
}

}  // namespace record_scan

RecordScan ScanWholePieces(std::string_view text, char delimiter, int quote, std::int64_t most) {
  using namespace record_scan;
#if defined(__x86_64__)
  static const Scan scan64 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
                                     __builtin_cpu_supports("popcnt")
                                 ? ScanAvx2
                                 : ScanSse2;
#else
  constexpr Scan scan64 = nullptr;
#endif
  return ScanWith(scan64, text, delimiter, quote, most);
}

}  // namespace varkello
