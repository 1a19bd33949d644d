// The pair search with 32-byte vectors, for processors that have AVX2; this file alone is built
// for them, and is called only where the processor says it has it.
#include <immintrin.h>

#include "core/cut/scan/byte_pairs_scan.h"

namespace varkello::byte_pairs {
namespace {

class Avx2Lanes {
 public:
  explicit Avx2Lanes(const SetBytes& set)
      : a_(_mm256_set1_epi8(static_cast<char>(set.bytes[0]))),
        b_(_mm256_set1_epi8(static_cast<char>(set.bytes[1]))),
        c_(_mm256_set1_epi8(static_cast<char>(set.bytes[2]))),
        three_(set.count == 3) {}

  std::uint64_t Mask64(const unsigned char* p) const { return Mask32(p) | Mask32(p + 32) << 32; }

 private:
  std::uint64_t Mask32(const unsigned char* p) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i found = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, a_), _mm256_cmpeq_epi8(bytes, b_));
    if (three_) found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, c_));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
  }

  __m256i a_, b_, c_;
  bool three_;
};

}  // namespace

std::size_t ScanAvx2(std::string_view text, std::size_t& at, const SetBytes& first,
                     const SetBytes* second) {
  return ScanWith<Avx2Lanes>(text, at, first, second);
}

}  // namespace varkello::byte_pairs
