// The 64-place loop of FindBytePair, written once for any width of vector: Lanes gives the mask of
// the places whose byte is in a set. byte_pairs.cpp instantiates it with SSE2, byte_pairs_avx2.cpp
// (built for AVX2) with 32-byte vectors; the search picks one by what the processor has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/cut/scan/byte_pairs.h"

namespace varkello::byte_pairs {

// What a scan needs of a set: its three bytes (unused places repeat the first) and their count.
struct SetBytes {
  unsigned char bytes[3];
  int count;
  bool Has(unsigned char byte) const {
    return byte == bytes[0] || byte == bytes[1] || byte == bytes[2];
  }
};

// The first candidate of the 64-place loop in text from at, or npos; `at` is left where the plain
// loop goes on (fewer than 80 bytes before the end).
using Scan64 = std::size_t (*)(std::string_view text, std::size_t& at, const SetBytes& first,
                               const SetBytes* second);

std::size_t ScanSse2(std::string_view text, std::size_t& at, const SetBytes& first,
                     const SetBytes* second);
std::size_t ScanAvx2(std::string_view text, std::size_t& at, const SetBytes& first,
                     const SetBytes* second);

template <typename Lanes>
std::size_t ScanWith(std::string_view text, std::size_t& at, const SetBytes& first,
                     const SetBytes* second) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const Lanes firstLanes(first);
  const Lanes secondLanes(second != nullptr ? *second : first);
  const bool sameSets = second != nullptr && second->count == first.count &&
                        first.Has(second->bytes[0]) && first.Has(second->bytes[1]) &&
                        first.Has(second->bytes[2]);
  // The follower of the last of the 64 places is the next byte, which exists: at + 65 <= size.
  for (; at + 80 <= size; at += 64) {
    const std::uint64_t firsts = firstLanes.Mask64(bytes + at);
    if (firsts == 0) continue;
    std::uint64_t pairs = firsts;
    if (second != nullptr) {
      const std::uint64_t seconds = sameSets ? firsts : secondLanes.Mask64(bytes + at);
      const std::uint64_t lastFollowed = second->Has(bytes[at + 64]) ? 1 : 0;
      pairs &= (seconds >> 1) | (lastFollowed << 63);
    }
    if (pairs != 0) return at + static_cast<std::size_t>(__builtin_ctzll(pairs));
  }
  return std::string_view::npos;
}

}  // namespace varkello::byte_pairs
