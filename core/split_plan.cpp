// The plan: the pieces counted by the splitter itself, the directory read once.
#include "core/split_plan.h"

#include <dirent.h>

#include <memory>

#include "core/delimiter.h"
#include "core/operation_defaults.h"
#include "core/piece_file_paths.h"
#include "core/split_delimited_text.h"

namespace varkello {
namespace {

// k when name is start + k + end with k written as the run writes it (no sign, no leading zero);
// otherwise 0.
std::int64_t PieceNumberOf(std::string_view name, std::string_view start, std::string_view end) {
  if (name.size() <= start.size() + end.size() || !name.starts_with(start) ||
      !name.ends_with(end)) {
    return 0;
  }
  const std::string_view digits =
      name.substr(start.size(), name.size() - start.size() - end.size());
  if (digits.size() > 18 || digits[0] == '0') return 0;
  std::int64_t k = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return 0;
    k = k * 10 + (digit - '0');
  }
  return k;
}

// Counts the existing piece files of the directory: those the run would replace, and those with
// higher numbers that it would leave.
void LookIntoDirectory(const std::string& directory, std::string_view nameStart,
                       std::string_view nameEnd, SplitPlan& plan) {
  // The name start may hold folders of its own: the files lie where its last slash says.
  const std::string prefix = directory + "/" + std::string(nameStart);
  const std::size_t slash = prefix.rfind('/');
  const std::string folder = prefix.substr(0, slash + 1);
  const std::string_view start = std::string_view(prefix).substr(slash + 1);
  if (nameEnd.find('/') != std::string_view::npos) return;  // no entry of the folder is named so
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries) return;  // a folder that is missing holds nothing to replace
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::int64_t k = PieceNumberOf(entry->d_name, start, nameEnd);
    if (k == 0) continue;
    if (k <= plan.files) {
      ++plan.replaced;
      continue;
    }
    ++plan.older;
    if (lowest == 0 || k < lowest) lowest = k;
    if (k > highest) highest = k;
  }
  PieceFilePaths paths(directory, nameStart, nameEnd);
  if (plan.older > 0) {
    plan.firstOlderPath = paths.PathOf(lowest);
    plan.lastOlderPath = paths.PathOf(highest);
  }
}

}  // namespace

SplitPlan PlanSplit(std::string_view delimiterText, TextSource& text, const std::string& directory,
                    std::string_view nameStart, std::string_view nameEnd) {
  SplitPlan plan;
  plan.files = CountPieces(text, FirstCharacter(delimiterText), kQuote);
  PieceFilePaths paths(directory, nameStart, nameEnd);
  if (plan.files > 0) {
    plan.firstPath = paths.PathOf(1);
    plan.lastPath = paths.PathOf(plan.files);
  }
  LookIntoDirectory(directory, nameStart, nameEnd, plan);
  return plan;
}

SplitPlan PlanSplit(std::string_view delimiterText, std::string_view text,
                    const std::string& directory, std::string_view nameStart,
                    std::string_view nameEnd) {
  TextInMemory source(text);
  return PlanSplit(delimiterText, source, directory, nameStart, nameEnd);
}

}  // namespace varkello
