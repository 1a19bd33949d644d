// The pair search, 64 places at a time with SSE2 (every x86-64 has it; elsewhere a plain loop):
// a mask bit per place for "its byte is in the first set" and one for "in the second set", the
// second shifted onto the place before it. A text of short lines cut at blank lines has an LF at
// every line, which a search for the first byte alone would stop at; the pairs have almost none.
#include "core/byte_pairs.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varkello {
namespace {

#if defined(__SSE2__)
// A set as vectors of its bytes, compared 64 places at a time: bit k of the mask says whether
// byte k is in the set. Sets of one or two bytes (a byte, a line break's CR and LF) take two
// comparisons a vector, sets of three take three.
class SetVectors {
 public:
  explicit SetVectors(const unsigned char* set, int count)
      : a_(_mm_set1_epi8(static_cast<char>(set[0]))),
        b_(_mm_set1_epi8(static_cast<char>(set[1]))),
        c_(_mm_set1_epi8(static_cast<char>(set[2]))),
        three_(count == 3) {}

  std::uint64_t Mask(const unsigned char* p) const {
    return three_ ? Mask64<true>(p) : Mask64<false>(p);
  }

 private:
  template <bool kThree>
  std::uint64_t Mask16(const unsigned char* p) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, a_), _mm_cmpeq_epi8(bytes, b_));
    if constexpr (kThree) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, c_));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
  }
  template <bool kThree>
  std::uint64_t Mask64(const unsigned char* p) const {
    return Mask16<kThree>(p) | Mask16<kThree>(p + 16) << 16 | Mask16<kThree>(p + 32) << 32 |
           Mask16<kThree>(p + 48) << 48;
  }

  __m128i a_, b_, c_;
  bool three_;
};
#endif

}  // namespace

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
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const SetVectors firstSet(first.bytes_, first.count_);
  const SetVectors secondSet(second.bytes_, second.count_);
  const bool sameSets = second.Empty() || (first.count_ == second.count_ &&
                                           first.Has(second.bytes_[0]) &&
                                           first.Has(second.bytes_[1]) &&
                                           first.Has(second.bytes_[2]));
  for (; at + 64 <= size; at += 64) {
    const std::uint64_t firsts = firstSet.Mask(bytes + at);
    if (firsts == 0) continue;
    std::uint64_t seconds = ~std::uint64_t{0};
    if (!second.Empty()) seconds = sameSets ? firsts : secondSet.Mask(bytes + at);
    // The last place's follower lies in the next 64, or past the end, where it is not known yet.
    const bool lastFollowed =
        at + 64 == size || second.Empty() || second.Has(bytes[at + 64]);
    const std::uint64_t pairs =
        firsts & ((seconds >> 1) | (std::uint64_t{lastFollowed} << 63));
    if (pairs != 0) return at + static_cast<std::size_t>(__builtin_ctzll(pairs));
  }
#endif
  for (; at < size; ++at) {
    if (!first.Has(bytes[at])) continue;
    if (at + 1 == size || second.Empty() || second.Has(bytes[at + 1])) return at;
  }
  return std::string_view::npos;
}

}  // namespace varkello
