// Finding and numbering keys.
#include "core/shape/key_table.h"

#include <algorithm>
#include <cstring>

namespace varkello {
namespace {

// Whether the first count bytes (at most 16) of a and b are the same: in two loads each, which may
// overlap, rather than a call.
bool SameStart(const char* a, const char* b, std::size_t count) {
  const auto load = [](const char* at, auto word) {
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  if (count >= 8) {
    return load(a, std::uint64_t{}) == load(b, std::uint64_t{}) &&
           load(a + count - 8, std::uint64_t{}) == load(b + count - 8, std::uint64_t{});
  }
  if (count >= 4) {
    return load(a, std::uint32_t{}) == load(b, std::uint32_t{}) &&
           load(a + count - 4, std::uint32_t{}) == load(b + count - 4, std::uint32_t{});
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

std::uint32_t KeyTable::Find(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::size_t shortPart = std::min(key.size(), kShort);
  for (std::size_t at = hash & mask; slots_[at].key != kNone; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash || slot.length != key.size() ||
        !SameStart(slot.start, key.data(), shortPart)) {
      continue;
    }
    if (key.size() <= kShort ||
        std::string_view(longKeys_).substr(longFrom_[slot.key], key.size()) == key) {
      return slot.key;
    }
  }
  return kNone;
}

std::uint32_t KeyTable::Add(std::string_view key, std::uint64_t hash) {
  const auto number = static_cast<std::uint32_t>(count_++);
  longFrom_.push_back(longKeys_.size());
  if (key.size() > kShort) longKeys_.append(key);
  if (count_ * 2 > slots_.size()) {  // kept at most half full
    std::vector<Slot> grown(slots_.size() * 2);
    for (const Slot& each : slots_) {
      if (each.key == kNone) continue;
      std::size_t to = each.hash & (grown.size() - 1);
      while (grown[to].key != kNone) to = (to + 1) & (grown.size() - 1);
      grown[to] = each;
    }
    slots_.swap(grown);
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].key != kNone) at = (at + 1) & mask;
  Slot& slot = slots_[at];
  slot.hash = hash;
  slot.key = number;
  slot.length = static_cast<std::uint32_t>(key.size());
  std::memcpy(slot.start, key.data(), std::min(key.size(), kShort));
  return number;
}

}  // namespace varkello
