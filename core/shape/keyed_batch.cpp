// Grouping a batch's records by key.
#include "core/shape/keyed_batch.h"

#include <algorithm>
#include <cstring>

#include "core/shape/key_hash.h"

namespace varkello {

void KeyedBatch::AddRecords(std::string_view records, std::int64_t count) {
  if (count <= 0) return;
  text_.append(records);
  runs_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(count), 0,
                   0, false, true});
}

void KeyedBatch::AddRecord(std::string_view record, std::string_view key, bool whole) {
  text_.append(record);
  if (whole && !runs_.empty()) {
    Run& last = runs_.back();
    if (last.keyed && last.whole && last.keyLength == key.size() &&
        std::memcmp(keyed_.data() + last.keyFrom, key.data(), key.size()) == 0) {
      last.end = static_cast<std::uint32_t>(text_.size());
      ++last.records;
      return;
    }
  }
  const auto from = static_cast<std::uint32_t>(keyed_.size());
  keyed_.append(key);
  runs_.push_back({static_cast<std::uint32_t>(text_.size()), 1, from,
                   static_cast<std::uint32_t>(key.size()), true, whole});
}

void KeyedBatch::Clear() {
  text_.clear();
  runs_.clear();
  keyed_.clear();
  groups_.clear();
  records_.clear();
  grouped_.clear();
  keys_.clear();
}

std::uint32_t KeyedBatch::GroupOf(std::string_view key) {
  const std::uint64_t hash = KeyHash(key);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = slots_[at];
    if (slot == 0) break;
    const Group& group = groups_[slot - 1];
    if (group.hash == hash && group.keyLength == key.size() &&
        std::memcmp(keys_.data() + group.keyFrom, key.data(), key.size()) == 0) {
      return slot - 1;
    }
  }
  const auto made = static_cast<std::uint32_t>(groups_.size());
  groups_.push_back({hash, static_cast<std::uint32_t>(keys_.size()),
                     static_cast<std::uint32_t>(key.size()), 0, 0, 0});
  keys_.append(key);
  if (2 * groups_.size() > slots_.size()) {
    // Kept at most half full: the table doubles, every group placed again.
    slots_.assign(slots_.size() * 2, 0);
    mask = slots_.size() - 1;
    for (std::uint32_t g = 0; g < groups_.size(); ++g) {
      std::size_t at = groups_[g].hash & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = g + 1;
    }
    return made;
  }
  std::size_t at = hash & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = made + 1;
  return made;
}

void KeyedBatch::Take(std::string_view key, std::uint32_t from, std::uint32_t size) {
  const std::uint32_t group = GroupOf(key);
  ++groups_[group].count;
  groups_[group].bytes += size;
  found_.push_back({group, {from, size}});
}

void KeyedBatch::GroupByKey(RecordKey* key, const std::optional<FieldScanRule>& field,
                            const FieldScanRule& records, bool skipEmpty, const KeyTable* known) {
  groups_.clear();
  records_.clear();
  keys_.clear();
  found_.clear();
  slots_.assign(256, 0);
  constexpr std::size_t kScanned = 256;
  RecordField places[kScanned];
  std::uint32_t from = 0;
  for (const Run& run : runs_) {
    const std::string_view runKey = std::string_view(keyed_).substr(run.keyFrom, run.keyLength);
    if (run.keyed && run.records == 1) {
      Take(runKey, from, run.end - from);
      from = run.end;
      continue;
    }
    // Whole records, each found by the scan: their keys read from their field or by key, or, in
    // a keyed run, the run's.
    const FieldScanRule& rule = run.keyed ? records : field.value_or(records);
    std::string_view rest = std::string_view(text_).substr(from, run.end - from);
    for (std::uint32_t left = run.records; left > 0;) {
      const std::size_t found =
          ScanRecordFields(rest, rule, {places, std::min<std::size_t>(left, kScanned)});
      if (found == 0) break;  // cannot be: the run is whole records
      std::size_t start = 0;
      for (std::size_t i = 0; i < found; ++i) {
        const RecordField& place = places[i];
        const std::string_view record = rest.substr(start, place.end - start);
        const auto at = static_cast<std::uint32_t>(from + start);
        start = place.end;
        std::string_view recordKey = runKey;
        if (run.keyed) {
          // as the reading thread kept it, key and all
        } else if (skipEmpty && record.size() == 1) {
          continue;  // the delimiter alone
        } else if (!field) {
          recordKey = key->KeyOf(record.substr(0, record.size() - 1));
        } else if (place.fieldStart != RecordField::kNone) {
          recordKey =
              key->KeyOfField(rest.substr(place.fieldStart, place.fieldEnd - place.fieldStart),
                              place.fieldEnd + 1 == place.end);
        } else {
          recordKey = {};  // too few fields: the empty key
        }
        Take(recordKey, at, static_cast<std::uint32_t>(record.size()));
      }
      rest.remove_prefix(start);
      from += static_cast<std::uint32_t>(start);
      left -= static_cast<std::uint32_t>(found);
    }
    from = run.end;
  }
  if (known != nullptr) {
    // Looked up a few groups ahead: with many keys the table lies beyond the caches.
    constexpr std::size_t kAhead = 16;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (g + kAhead < groups_.size()) known->Prefetch(groups_[g + kAhead].hash);
      groups_[g].known = known->Find(KeyOf(groups_[g]), groups_[g].hash);
    }
  }
  // Each group's records together, in the order of the text.
  std::uint32_t first = 0;
  for (Group& group : groups_) {
    group.first = first;
    first += group.count;
  }
  records_.resize(found_.size());
  std::vector<std::uint32_t> next(groups_.size());
  for (std::size_t g = 0; g < groups_.size(); ++g) next[g] = groups_[g].first;
  for (const auto& [group, record] : found_) records_[next[group]++] = record;
  // The bytes group by group; each record then names its place there.
  grouped_.resize(text_.size());
  std::uint32_t at = 0;
  for (Record& record : records_) {
    std::memcpy(grouped_.data() + at, text_.data() + record.from, record.size);
    record.from = at;
    at += record.size;
  }
  grouped_.resize(at);
}

}  // namespace varkello
