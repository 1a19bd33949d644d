// The plan: the pieces counted by the splitter itself, the directory read once.
#include "core/split_plan.h"

#include <dirent.h>

#include <memory>
#include <optional>

#include "core/piece_file_paths.h"
#include "core/split_delimited_text.h"

namespace varkello {
namespace {

// The number in name when it is start + number + end with the number written as the run writes
// it; otherwise nothing.
std::optional<std::int64_t> PieceNumberOf(std::string_view name, std::string_view start,
                                          std::string_view end, int digits) {
  if (name.size() <= start.size() + end.size() || !name.starts_with(start) ||
      !name.ends_with(end)) {
    return std::nullopt;
  }
  return NumberOfText(name.substr(start.size(), name.size() - start.size() - end.size()), digits);
}

// Counts the existing piece files of the directory: those the run would replace, and those with
// higher numbers that it would leave.
void LookIntoDirectory(const std::string& directory, std::string_view nameStart,
                       std::string_view nameEnd, std::int64_t firstNumber, int digits,
                       SplitPlan& plan) {
  // The name start may hold folders of its own: the files lie where its last slash says.
  const std::string prefix = directory + "/" + std::string(nameStart);
  const std::size_t slash = prefix.rfind('/');
  const std::string folder = prefix.substr(0, slash + 1);
  const std::string_view start = std::string_view(prefix).substr(slash + 1);
  if (nameEnd.find('/') != std::string_view::npos) return;  // no entry of the folder is named so
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries) return;  // a folder that is missing holds nothing to replace
  const std::int64_t lastNumber = firstNumber + plan.files - 1;
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::optional<std::int64_t> number =
        PieceNumberOf(entry->d_name, start, nameEnd, digits);
    if (!number || *number < firstNumber) continue;
    if (*number <= lastNumber) {
      ++plan.replaced;
      continue;
    }
    if (plan.older++ == 0 || *number < lowest) lowest = *number;
    if (*number > highest) highest = *number;
  }
  // Paths by the k-th file of the run, k counted from 1.
  PieceFilePaths paths(directory, nameStart, nameEnd, firstNumber, digits);
  if (plan.older > 0) {
    plan.firstOlderPath = paths.PathOf(lowest - firstNumber + 1);
    plan.lastOlderPath = paths.PathOf(highest - firstNumber + 1);
  }
}

}  // namespace

SplitPlan PlanSplit(std::string_view delimiterText, TextSource& text, const std::string& directory,
                    std::string_view nameStart, std::string_view nameEnd,
                    const SplitRules& rules) {
  SplitPlan plan;
  plan.files = CountFiles(text, delimiterText, rules);
  const int digits = PaddedDigits(rules, plan.files);
  PieceFilePaths paths(directory, nameStart, nameEnd, rules.firstNumber, digits);
  if (plan.files > 0) {
    plan.firstPath = paths.PathOf(1);
    plan.lastPath = paths.PathOf(plan.files);
  }
  LookIntoDirectory(directory, nameStart, nameEnd, rules.firstNumber, digits, plan);
  return plan;
}

SplitPlan PlanSplit(std::string_view delimiterText, std::string_view text,
                    const std::string& directory, std::string_view nameStart,
                    std::string_view nameEnd, const SplitRules& rules) {
  TextInMemory source(text);
  return PlanSplit(delimiterText, source, directory, nameStart, nameEnd, rules);
}

}  // namespace varkello
