// The field scan: per 64 bytes, masks of delimiters, separators and quotes; the places inside
// quotes are those the prefix XOR of the quote mask marks (field_scan_64.h).
#include "core/cut/scan/field_scan.h"

#include "core/cut/scan/field_scan_64.h"
#include "core/cut/scan/record_scan_64.h"

#if defined(__x86_64__)
#include "core/cut/scan/sse2_masks.h"
#endif

namespace varkello {
namespace record_scan {

namespace {

// Byte by byte, for processors without a vector form here.
class PortableMasks : public PortableBits {
 public:
  PortableMasks(char first, char second, char third) : wanted_{first, second, third} {}

  void Of(const char* p, std::uint64_t& first, std::uint64_t& second, std::uint64_t& third) const {
    first = second = third = 0;
    for (int i = 0; i < 64; ++i) {
      first |= std::uint64_t{p[i] == wanted_[0]} << i;
      second |= std::uint64_t{p[i] == wanted_[1]} << i;
      third |= std::uint64_t{p[i] == wanted_[2]} << i;
    }
  }

 private:
  char wanted_[3];
};

}  // namespace

std::size_t ScanFieldsPortable(std::string_view text, const FieldScanRule& rule,
                               std::span<RecordField> places) {
  return ScanFields(text,
                    PortableMasks(rule.delimiter, rule.separator, static_cast<char>(rule.quote)),
                    rule, places);
}

#if defined(__x86_64__)
std::size_t ScanFieldsSse2(std::string_view text, const FieldScanRule& rule,
                           std::span<RecordField> places) {
  return ScanFields(text, Sse2Masks(rule.delimiter, rule.separator, static_cast<char>(rule.quote)),
                    rule, places);
}
#endif

}  // namespace record_scan

std::size_t ScanRecordFields(std::string_view text, const FieldScanRule& rule,
                             std::span<RecordField> places) {
  using namespace record_scan;
#if defined(__x86_64__)
  static const FieldScan scan = __builtin_cpu_supports("avx2") &&
                                        __builtin_cpu_supports("pclmul") &&
                                        __builtin_cpu_supports("popcnt")
                                    ? ScanFieldsAvx2
                                    : ScanFieldsSse2;
#else
  constexpr FieldScan scan = ScanFieldsPortable;
#endif
  return scan(text, rule, places);
}

}  // namespace varkello
