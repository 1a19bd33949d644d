// The field scan with 32-byte vectors; built for AVX2 and called only where the processor has
// it.
#include "core/cut/scan/avx2_masks.h"
#include "core/cut/scan/field_scan_64.h"

namespace varkello::record_scan {

std::size_t ScanFieldsAvx2(std::string_view text, const FieldScanRule& rule,
                           std::span<RecordField> places) {
  const Avx2Masks masks(rule.delimiter, rule.separator, static_cast<char>(rule.quote));
  return ScanFields(text, masks, rule, places);
}

}  // namespace varkello::record_scan
