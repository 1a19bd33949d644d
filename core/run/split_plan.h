// What a run with the same texts would do, told before anything is written: how many files, their
// first and last names, and what it would meet in the directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/folder_lock.h"
#include "core/rules/split_rules.h"
#include "core/text/text_source.h"

namespace varkello {

struct SplitPlan {
  std::int64_t files = 0;           // how many piece files the run writes
  std::string firstPath, lastPath;  // the first and the last of them, as the run names them
  std::int64_t replaced = 0;        // how many of those names exist already
  std::int64_t older = 0;           // existing files of the same name with higher numbers
  std::string firstOlderPath, lastOlderPath;  // the lowest and the highest numbered of those
  std::optional<FolderLock::Unlocked> unlockable = {};  // the folder of the files cannot be locked
  // Pieces that a quote at their start protects: they end at the closing quote, without quotes.
  std::int64_t quotedPieces = 0;
  // One file per key: how many keys, and the keys with the most records, most first.
  struct KeyCount {
    std::string key;
    std::int64_t records = 0;
  };
  std::int64_t keys = 0;
  std::vector<KeyCount> largestKeys = {};
};

// The plan of SplitAndSave with the same arguments: the files counted by the run's own rules and
// named as the run names them. Reads the whole text and looks into the directory, but creates,
// writes and locks nothing. Fails only as SplitAndSave does before it writes: on an empty
// delimiter, or a text that cannot be read. onCounted, when given, hears the count as the run's
// does (SaveControl::onCounted), before the directory is looked into: what it raises, the plan
// fails with first, as the run does.
SplitPlan PlanSplit(std::string_view delimiterText, TextSource& text, const std::string& directory,
                    std::string_view nameStart, std::string_view nameEnd,
                    const SplitRules& rules = {},
                    const std::function<void(std::int64_t files)>& onCounted = {});

// The same for a text held whole.
SplitPlan PlanSplit(std::string_view delimiterText, std::string_view text,
                    const std::string& directory, std::string_view nameStart,
                    std::string_view nameEnd, const SplitRules& rules = {});

}  // namespace varkello
