// The record scan's masks with 32-byte vectors; built for AVX2 and called only where the
// processor has it.
#include <immintrin.h>

#include "core/cut/scan/record_scan_64.h"

namespace varkello::record_scan {
namespace {

class Avx2Masks {
 public:
  // The processors with AVX2 have carry-less multiplication and popcount too (the caller checks).
  static std::uint64_t PrefixXorOf(std::uint64_t bits) {
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(bits)),
                                                 _mm_set1_epi8(static_cast<char>(0xFF)), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
  }
  static std::int64_t EndsBelow(std::uint64_t ends, std::int64_t left) {
    const auto count = static_cast<std::int64_t>(_mm_popcnt_u64(ends));
    return count < left ? count : left;
  }

  Avx2Masks(char delimiter, char quote)
      : delimiter_(_mm256_set1_epi8(delimiter)), quote_(_mm256_set1_epi8(quote)) {}

  void Of(const char* p, std::uint64_t& delimiters, std::uint64_t& quotes) const {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    delimiters = Mask(low, delimiter_) | Mask(high, delimiter_) << 32;
    quotes = Mask(low, quote_) | Mask(high, quote_) << 32;
  }

 private:
  static std::uint64_t Mask(__m256i bytes, __m256i wanted) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)));
  }

  __m256i delimiter_, quote_;
};

}  // namespace

bool ScanAvx2(std::string_view text, char delimiter, int quote, std::int64_t most, std::size_t& at,
              bool& inQuote, RecordScan& scan) {
  return Scan64s(text, Avx2Masks(delimiter, static_cast<char>(quote)), quote >= 0, most, at,
                 inQuote, scan);
}

}  // namespace varkello::record_scan
