// The keys of a run, each by the number it was given when first seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varkello {

// Keys by their hash (KeyHash), open addressing: finding a record's key is the hottest step of a
// run with one file per key. A key's first bytes are kept in its slot, so that a short key is
// told without a look elsewhere; longer ones are kept together, one after another.
//
// A copy is a snapshot the workers find keys in while the run numbers new ones in its own: a
// key's number never changes, so a number found in an older copy is the key's still.
class KeyTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The number of key (whose hash is hash), or kNone.
  std::uint32_t Find(std::string_view key, std::uint64_t hash) const;
  // Numbers a key Find does not know: the next number, Size() before.
  std::uint32_t Add(std::string_view key, std::uint64_t hash);
  std::size_t Size() const { return count_; }
  // Where a key of hash would be looked for, fetched into the caches ahead of Find.
  void Prefetch(std::uint64_t hash) const {
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

 private:
  static constexpr std::size_t kShort = 16;
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t key = kNone;  // kNone: empty
    std::uint32_t length = 0;
    char start[kShort] = {};
  };
  std::vector<Slot> slots_ = std::vector<Slot>(1024);
  std::size_t count_ = 0;
  std::string longKeys_;                 // the keys longer than kShort, one after another
  std::vector<std::uint64_t> longFrom_;  // by number: where its key starts there, if long
};

}  // namespace varkello
