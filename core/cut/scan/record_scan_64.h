// The 64-place loop of ScanWholePieces, written once for any width of vector: Masks gives the
// places of 64 bytes that hold the delimiter and those that hold the quote. record_scan.cpp
// instantiates it with SSE2, record_scan_avx2.cpp (built for AVX2) with 32-byte vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/cut/scan/record_scan.h"

namespace varkello::record_scan {

// Bit i: an odd number of bits at places 0 … i.
inline std::uint64_t PrefixXor(std::uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// What a Masks may do faster where the processor allows: the prefix XOR as one carry-less
// multiplication, the count of set bits as one instruction. These are the portable forms.
struct PortableBits {
  static std::uint64_t PrefixXorOf(std::uint64_t bits) { return PrefixXor(bits); }
  // How many ends 64 bytes hold, when fewer than `left`; otherwise left (the caller then finds
  // the one that is the left-th).
  static std::int64_t EndsBelow(std::uint64_t ends, std::int64_t left) {
    std::int64_t count = 0;
    for (; ends != 0 && count < left; ends &= ends - 1) ++count;
    return count;
  }
};

// Scans whole 64s from at, counting into scan, and says whether most were counted; at is left
// where the byte loop goes on, inQuote as the text stands there. Masks also gives PrefixXorOf and
// EndsBelow (see PortableBits).
template <typename Masks>
bool Scan64s(std::string_view text, const Masks& masks, bool quoting, std::int64_t most,
             std::size_t& at, bool& inQuote, RecordScan& scan) {
  for (; at + 64 <= text.size(); at += 64) {
    std::uint64_t outside = 0;
    std::uint64_t quotes = 0;
    masks.Of(text.data() + at, outside, quotes);
    if (quoting && (quotes != 0 || inQuote)) {
      const std::uint64_t inside = Masks::PrefixXorOf(quotes) ^ (inQuote ? ~std::uint64_t{0} : 0);
      outside &= ~inside;
      inQuote = (inside >> 63) != 0;
    }
    if (outside == 0) continue;
    const std::int64_t left = most - scan.pieces;
    const std::int64_t ends = Masks::EndsBelow(outside, left);
    if (ends < left) {
      scan.pieces += ends;
      scan.end = at + 64 - static_cast<std::size_t>(__builtin_clzll(outside));
      continue;
    }
    // The left-th end of these 64 is the last one counted.
    for (std::int64_t k = 1; k < left; ++k) outside &= outside - 1;
    scan.pieces = most;
    scan.end = at + static_cast<std::size_t>(__builtin_ctzll(outside)) + 1;
    return true;
  }
  return false;
}

using Scan = bool (*)(std::string_view text, char delimiter, int quote, std::int64_t most,
                      std::size_t& at, bool& inQuote, RecordScan& scan);
bool ScanSse2(std::string_view text, char delimiter, int quote, std::int64_t most, std::size_t& at,
              bool& inQuote, RecordScan& scan);
bool ScanAvx2(std::string_view text, char delimiter, int quote, std::int64_t most, std::size_t& at,
              bool& inQuote, RecordScan& scan);

// ScanWholePieces with scan64 for the 64s (none: byte by byte throughout).
RecordScan ScanWith(Scan scan64, std::string_view text, char delimiter, int quote,
                    std::int64_t most);

}  // namespace varkello::record_scan
