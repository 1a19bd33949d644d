// The hash the tables of keys share: the batch's, which groups a batch's records by key on a
// worker thread, and the run's, which finds a key's file from the hash the batch handed on.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace varkello {

// A hash for short keys, eight bytes at a time.
inline std::uint64_t KeyHash(std::string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = key.size() * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, key.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  // The last one to seven bytes in two loads that may overlap: a copy of so few bytes into a
  // word on the stack would stall the load that reads the word back.
  const std::size_t left = key.size() - at;
  const char* const tail = key.data() + at;
  std::uint64_t word = 0;
  if (left >= 4) {
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, tail, 4);
    std::memcpy(&high, tail + left - 4, 4);
    word = low | std::uint64_t{high} << 32;
  } else if (left > 0) {
    word = static_cast<unsigned char>(tail[0]) |
           std::uint64_t{static_cast<unsigned char>(tail[left / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(tail[left - 1])} << 16;
  }
  hash = (hash ^ word) * kMultiplier;
  // A product's low bits depend only on the factors' low bits, and the tables are indexed by
  // their low bits: mixed so that each depends on every byte (keys that differ only at their
  // end, "Ort17" and "Ort18", would otherwise crowd into one run of slots).
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace varkello
