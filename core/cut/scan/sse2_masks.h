// The places of 64 bytes that hold each of two or three bytes, with SSE2 (which every x86-64
// has). For the scans built without AVX2 only: the AVX2 ones have their own (avx2_masks.h).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/cut/scan/record_scan_64.h"

namespace varkello::record_scan {

class Sse2Masks : public PortableBits {
 public:
  Sse2Masks(char first, char second, char third = 0)
      : first_(_mm_set1_epi8(first)),
        second_(_mm_set1_epi8(second)),
        third_(_mm_set1_epi8(third)) {}

  void Of(const char* p, std::uint64_t& first, std::uint64_t& second) const {
    first = second = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      first |= Mask(bytes, first_) << (16 * k);
      second |= Mask(bytes, second_) << (16 * k);
    }
  }
  void Of(const char* p, std::uint64_t& first, std::uint64_t& second, std::uint64_t& third) const {
    first = second = third = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      first |= Mask(bytes, first_) << (16 * k);
      second |= Mask(bytes, second_) << (16 * k);
      third |= Mask(bytes, third_) << (16 * k);
    }
  }

 private:
  static std::uint64_t Mask(__m128i bytes, __m128i wanted) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
  }

  __m128i first_, second_, third_;
};

}  // namespace varkello::record_scan
