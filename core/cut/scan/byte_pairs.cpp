// The pair search: 64 places at a time with vectors, where the processor has them (SSE2 on every
// x86-64, AVX2 on most), then a plain loop for the rest. A mask bit per place says "its byte is in
// the first set", one "in the second set"; the second, shifted onto the place before, picks the
// pairs. A text of short lines cut at blank lines has an LF at every line, which a search for the
// first byte alone would stop at; the pairs have almost none.
#include "core/cut/scan/byte_pairs.h"

#include "core/cut/scan/byte_pairs_scan.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace varkello {
namespace byte_pairs {

#if defined(__x86_64__)
namespace {

class Sse2Lanes {
 public:
  explicit Sse2Lanes(const SetBytes& set)
      : a_(_mm_set1_epi8(static_cast<char>(set.bytes[0]))),
        b_(_mm_set1_epi8(static_cast<char>(set.bytes[1]))),
        c_(_mm_set1_epi8(static_cast<char>(set.bytes[2]))),
        three_(set.count == 3) {}

  std::uint64_t Mask64(const unsigned char* p) const {
    return Mask16(p) | Mask16(p + 16) << 16 | Mask16(p + 32) << 32 | Mask16(p + 48) << 48;
  }

 private:
  std::uint64_t Mask16(const unsigned char* p) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, a_), _mm_cmpeq_epi8(bytes, b_));
    if (three_) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, c_));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
  }

  __m128i a_, b_, c_;
  bool three_;
};

}  // namespace

std::size_t ScanSse2(std::string_view text, std::size_t& at, const SetBytes& first,
                     const SetBytes* second) {
  return ScanWith<Sse2Lanes>(text, at, first, second);
}
#endif

}  // namespace byte_pairs

void ByteSet::Add(unsigned char byte) {
  if (Has(byte) || count_ == 3) return;
  if (count_ == 0) bytes_[1] = bytes_[2] = byte;
  bytes_[count_++] = byte;
}

bool ByteSet::Has(unsigned char byte) const {
  for (int k = 0; k < count_; ++k) {
    if (bytes_[k] == byte) return true;
  }
  return false;
}

std::size_t FindBytePair(std::string_view text, std::size_t at, const ByteSet& first,
                         const ByteSet& second) {
  using namespace byte_pairs;
#if defined(__x86_64__)
  static const Scan64 scan = __builtin_cpu_supports("avx2") ? ScanAvx2 : ScanSse2;
  const SetBytes firstBytes{{first.bytes_[0], first.bytes_[1], first.bytes_[2]}, first.count_};
  const SetBytes secondBytes{{second.bytes_[0], second.bytes_[1], second.bytes_[2]}, second.count_};
  const std::size_t found = scan(text, at, firstBytes, second.Empty() ? nullptr : &secondBytes);
  if (found != std::string_view::npos) return found;
#endif
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (; at < text.size(); ++at) {
    if (!first.Has(bytes[at])) continue;
    if (at + 1 == text.size() || second.Empty() || second.Has(bytes[at + 1])) return at;
  }
  return std::string_view::npos;
}

}  // namespace varkello
