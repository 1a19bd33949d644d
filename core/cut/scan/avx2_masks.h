// The places of 64 bytes that hold each of two or three bytes, with 32-byte vectors. Included
// only by the files built for AVX2, which are called only where the processor has it.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace varkello::record_scan {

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

  Avx2Masks(char first, char second, char third = 0)
      : first_(_mm256_set1_epi8(first)),
        second_(_mm256_set1_epi8(second)),
        third_(_mm256_set1_epi8(third)) {}

  void Of(const char* p, std::uint64_t& first, std::uint64_t& second) const {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    first = Mask(low, first_) | Mask(high, first_) << 32;
    second = Mask(low, second_) | Mask(high, second_) << 32;
  }
  void Of(const char* p, std::uint64_t& first, std::uint64_t& second, std::uint64_t& third) const {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    first = Mask(low, first_) | Mask(high, first_) << 32;
    second = Mask(low, second_) | Mask(high, second_) << 32;
    third = Mask(low, third_) | Mask(high, third_) << 32;
  }

 private:
  static std::uint64_t Mask(__m256i bytes, __m256i wanted) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)));
  }

  __m256i first_, second_, third_;
};

}  // namespace varkello::record_scan
