// The plan: the run's own pass with the folder only looked into, and the older files of the same
// names that the run would leave.
#include "core/run/split_plan.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/run/keyed_files.h"
#include "core/run/prepared_run.h"
#include "core/run/run_pass.h"

namespace varkello {
namespace {

// Whether a numbered name start + number + end is one the run writes: its number among the
// run's, in the run's width.
bool RunWritesNumbered(std::string_view name, std::string_view start, std::string_view end,
                       std::int64_t number, std::int64_t firstNumber, std::int64_t files,
                       int digits) {
  const std::string_view digitsText =
      name.substr(start.size(), name.size() - start.size() - end.size());
  return number < firstNumber + files && NumberText(number, digits) == digitsText;
}

// The files of the folder that the template could name, with numbers from the first on, which
// the run leaves as they are (higher numbers, other widths, other titles).
// written: whether the run gives a name (relative to the directory), where names are not numbered.
void CountOlder(const PreparedRun& run, const LookedIntoFolder& folder,
                const std::function<bool(const std::string&)>& written, std::int64_t files,
                int digits, SplitPlan& plan) {
  const NameTemplate& names = run.Names();
  // A name with a folder after its number or title puts files into folders of their own, which
  // no one listing shows.
  bool placeholderSeen = false;
  for (const NameTemplate::Part& part : names.parts) {
    if (part.kind != NameTemplate::Part::Kind::text) placeholderSeen = true;
    if (placeholderSeen && part.text.find('/') != std::string::npos) return;
  }
  const std::string& directory = run.Request().directory;
  const std::string prefix = directory + (directory.ends_with('/') ? "" : "/");
  std::string start, end;
  const bool numbered = names.IsNumbered(start, end);
  const std::int64_t firstNumber = run.Rules().firstNumber;
  std::pair<std::int64_t, std::string> lowest, highest;  // by number, then by name
  folder.ForEachFitting([&](std::int64_t number, const std::string& name) {
    if (number >= 0 && number < firstNumber) return;
    const bool runWritesIt =
        numbered ? RunWritesNumbered(name, start, end, number, firstNumber, files, digits)
                 : written(name);
    if (runWritesIt) return;
    std::pair<std::int64_t, std::string> older{number, name};
    if (plan.older++ == 0) lowest = highest = older;
    lowest = std::min(lowest, older);
    highest = std::max(highest, std::move(older));
  });
  if (plan.older > 0) {
    plan.firstOlderPath = prefix + lowest.second;
    plan.lastOlderPath = prefix + highest.second;
  }
}

// The plan of one file per key: the keys with the most records, most first, the first ones seen
// first among equals.
void TellKeys(const KeyedFiles& files, SplitPlan& plan) {
  constexpr std::size_t kLargest = 5;
  std::vector<KeyedFiles::KeyCount> keys = files.Keys();
  plan.keys = static_cast<std::int64_t>(keys.size());
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.records > b.records;
  });
  for (std::size_t i = 0; i < std::min(kLargest, keys.size()); ++i) {
    plan.largestKeys.push_back({keys[i].key, keys[i].records});
  }
  plan.firstPath = files.FirstPath();
  plan.lastPath = files.LastPath();
  plan.unlockable = files.Unlockable();
}

// The older files of a keyed plan, as of any other: those the names could give that it leaves.
void TellOlder(const PreparedRun& run, const KeyedFiles& files, SplitPlan& plan) {
  if (!files.Folder() || !files.Folder()->Listed()) return;
  CountOlder(
      run, *files.Folder(), [&files](const std::string& name) { return files.Writes(name); }, 0, 0,
      plan);
}

SplitPlan KeyedPlan(const PreparedRun& run, TextSource& text, const SaveControl& control) {
  SplitPlan plan;
  const SaveResult result = KeyedRunPass(run, text, control, KeyedFiles::Pass::look,
                                         [&plan, &run](const KeyedFiles& files) {
                                           TellKeys(files, plan);
                                           TellOlder(run, files, plan);
                                         });
  if (result.stopped) throw TextStopped{};
  plan.files = result.filesWritten;
  plan.replaced = result.FilesReplaced();
  return plan;
}

}  // namespace

SplitPlan PreparedRun::Plan(TextSource& text,
                            const std::function<void(std::int64_t files)>& onCounted) const {
  SaveControl control;
  control.onCounted = onCounted;
  control.stopRequested = text.Stop();
  if (Rules().Keyed()) return KeyedPlan(*this, text, control);
  NumberedPieceFiles::Looked looked;
  const SaveResult result = RunPass(*this, text, control, NumberedPieceFiles::Pass::look, &looked);
  if (result.stopped) throw TextStopped{};
  SplitPlan plan;
  plan.files = result.filesWritten;
  plan.replaced = result.FilesReplaced();
  plan.firstPath = std::move(looked.firstPath);
  plan.lastPath = std::move(looked.lastPath);
  plan.unlockable = std::move(looked.unlockable);
  plan.quotedPieces = result.quotedPieces;
  if (looked.folder && looked.folder->Listed()) {
    CountOlder(
        *this, *looked.folder,
        [&looked](const std::string& name) { return looked.names.contains(name); }, plan.files,
        PaddedDigits(Rules(), plan.files), plan);
  }
  return plan;
}

SplitPlan PreparedRun::Plan(std::string_view text) const {
  TextInMemory source(text);
  return Plan(source);
}

SplitPlan PlanSplit(std::string_view delimiterText, TextSource& text, const std::string& directory,
                    std::string_view nameStart, std::string_view nameEnd,
                    const SplitRules& rules,
                    const std::function<void(std::int64_t files)>& onCounted) {
  const PreparedRun run({std::string(delimiterText), directory, std::string(nameStart),
                         std::string(nameEnd), rules});
  return run.Plan(text, onCounted);
}

SplitPlan PlanSplit(std::string_view delimiterText, std::string_view text,
                    const std::string& directory, std::string_view nameStart,
                    std::string_view nameEnd, const SplitRules& rules) {
  TextInMemory source(text);
  return PlanSplit(delimiterText, source, directory, nameStart, nameEnd, rules);
}

}  // namespace varkello
