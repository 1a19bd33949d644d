// The record scan with 32-byte vectors; built for AVX2 and called only where the processor has
// it.
#include "core/cut/scan/avx2_masks.h"
#include "core/cut/scan/record_scan_64.h"

namespace varkello::record_scan {

bool ScanAvx2(std::string_view text, char delimiter, int quote, std::int64_t most, std::size_t& at,
              bool& inQuote, RecordScan& scan) {
  return Scan64s(text, Avx2Masks(delimiter, static_cast<char>(quote)), quote >= 0, most, at,
                 inQuote, scan);
}

}  // namespace varkello::record_scan
