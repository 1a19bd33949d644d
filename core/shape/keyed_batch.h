// A batch of the text's records, grouped by key away from the thread that reads the text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cut/scan/field_scan.h"
#include "core/shape/key_table.h"
#include "core/shape/record_key.h"

namespace varkello {

// Records of the text, a few MiB of them one after another, and what grouping them makes of
// them: each key once, in the order it first appears in the batch, and each key's records in
// the order of the text. The thread that reads the text fills a batch; a worker groups it while
// the batches before it are written; whoever writes its records holds it until they are taken.
class KeyedBatch {
 public:
  struct Group {
    std::uint64_t hash = 0;  // KeyHash of the key
    std::uint32_t keyFrom = 0, keyLength = 0;
    std::uint32_t first = 0, count = 0;  // its records
    std::uint64_t bytes = 0;             // of its records together
    std::uint32_t known = KeyTable::kNone;  // the key's number in the known keys, where found
  };
  struct Record {
    std::uint32_t from = 0, size = 0;  // in Grouped(), the delimiter included
  };

  // count whole records, each ended by its delimiter: their keys are read when grouped.
  void AddRecords(std::string_view records, std::int64_t count);
  // One record whose key was read already. whole: it ends in the delimiter the record scan finds
  // (one of whole records many at once), and so joins the record before it where that has the
  // same key and was whole too (files in parts: long runs of one key).
  void AddRecord(std::string_view record, std::string_view key, bool whole = false);
  std::size_t Size() const { return text_.size(); }
  bool Empty() const { return runs_.empty(); }
  void Clear();

  // Reads the keys of the records added with AddRecords, each by key (a copy of its own: a
  // worker's; none where every record's key was read already), and groups all records. field: where
  // the key is a field, the scan's rule for it; else records is the rule that finds the records,
  // and key reads each one's key. skipEmpty: a record that is its delimiter alone goes nowhere.
  // known, where given: the keys numbered so far, whose numbers the groups carry.
  void GroupByKey(RecordKey* key, const std::optional<FieldScanRule>& field,
                  const FieldScanRule& records, bool skipEmpty, const KeyTable* known = nullptr);

  const std::vector<Group>& Groups() const { return groups_; }
  std::string_view KeyOf(const Group& group) const {
    return std::string_view(keys_).substr(group.keyFrom, group.keyLength);
  }
  std::span<const Record> RecordsOf(const Group& group) const {
    return std::span<const Record>(records_).subspan(group.first, group.count);
  }
  std::span<const Record> Records() const { return records_; }
  // The records' bytes, group by group once grouped: each group's together, in its order.
  std::string_view Grouped() const { return grouped_; }
  std::string_view BytesOf(const Record& record) const {
    return std::string_view(grouped_).substr(record.from, record.size);
  }
  std::string_view BytesOf(const Group& group) const {
    return std::string_view(grouped_).substr(records_[group.first].from, group.bytes);
  }

  // Grouping copies the records group by group, on the worker: whoever takes a group's bytes
  // takes them in one piece, not gathered from all over the batch.
  //
  // Whoever writes the records holds the batch until it has taken their bytes; released tells
  // the batch's owner, on whatever thread lets it go last.
  void Hold() const { holders_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1 && released_) released_();
  }
  bool Held() const { return holders_.load(std::memory_order_acquire) > 0; }
  void OnReleased(std::function<void()> released) { released_ = std::move(released); }

 private:
  // A part of the batch's bytes: records whole records whose keys are still to be read, or
  // (keyed) records records whose key is keyed_'s [keyFrom, +keyLength): one, or whole ones.
  struct Run {
    std::uint32_t end = 0;
    std::uint32_t records = 0;
    std::uint32_t keyFrom = 0, keyLength = 0;
    bool keyed = false;
    bool whole = false;
  };
  // The group of key, made where it is new.
  std::uint32_t GroupOf(std::string_view key);
  void Take(std::string_view key, std::uint32_t from, std::uint32_t size);

  std::string text_;
  std::vector<Run> runs_;
  std::string keyed_;

  std::vector<Group> groups_;
  std::vector<Record> records_;
  std::string grouped_;
  std::string keys_;
  // While grouping: each record's group, in the order of the text, and the table of keys (a
  // group's number and 1, 0 where empty).
  std::vector<std::pair<std::uint32_t, Record>> found_;
  std::vector<std::uint32_t> slots_;

  mutable std::atomic<int> holders_{0};
  std::function<void()> released_;
};

}  // namespace varkello
