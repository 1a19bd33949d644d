// The plan: the pieces counted by the run's own rules, the directory read once, and the writer's
// checks made without writing.
#include "core/run/split_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/failure.h"
#include "core/base/file_descriptor.h"
#include "core/files/folder_lock.h"
#include "core/files/force_directories.h"
#include "core/files/piece_file_paths.h"
#include "core/files/write_piece_file.h"
#include "core/run/split_delimited_text.h"
#include "core/shape/piece_cutter.h"

namespace varkello {
namespace {

// The number in name when it is start + number + end, the number in digits of any width.
std::optional<std::int64_t> PieceNumberOf(std::string_view name, std::string_view start,
                                          std::string_view end) {
  if (name.size() <= start.size() + end.size() || !name.starts_with(start) ||
      !name.ends_with(end)) {
    return std::nullopt;
  }
  return NumberOfAnyWidth(name.substr(start.size(), name.size() - start.size() - end.size()));
}

// Counts the existing piece files of the directory: those the run would replace, and those it
// would leave, with numbers from the first on that it does not write (higher ones, or ones
// written in another width).
void LookIntoDirectory(const std::string& directory, std::string_view nameStart,
                       std::string_view nameEnd, std::int64_t firstNumber, int digits,
                       SplitPlan& plan, std::vector<std::int64_t>& existing) {
  // The name start may hold folders of its own: the files lie where its last slash says.
  const std::string prefix =
      directory + (directory.ends_with('/') ? "" : "/") + std::string(nameStart);
  const std::size_t slash = prefix.rfind('/');
  const std::string folder = prefix.substr(0, slash + 1);
  const std::string_view start = std::string_view(prefix).substr(slash + 1);
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(
      nameEnd.find('/') == std::string_view::npos ? ::opendir(folder.c_str()) : nullptr,
      ::closedir);
  // A name end with a folder in it puts each file in a folder of its own, and a folder that may
  // be entered but not read (a drop box) cannot be listed: the run's own names are looked up one
  // by one; older files are not seen.
  if (!entries && (errno == EACCES || nameEnd.find('/') != std::string_view::npos)) {
    PieceFilePaths paths(directory, nameStart, nameEnd, firstNumber, digits);
    struct stat status {};
    for (std::int64_t k = 1; k <= plan.files; ++k) {
      if (::lstat(paths.PathOf(k).c_str(), &status) != 0) continue;
      ++plan.replaced;
      existing.push_back(k);
    }
    return;
  }
  if (!entries) return;  // a folder that is missing holds nothing to replace
  const std::int64_t lastNumber = firstNumber + plan.files - 1;
  std::pair<std::int64_t, std::string> lowest;  // by number, then by name
  std::pair<std::int64_t, std::string> highest;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name = entry->d_name;
    const std::optional<std::int64_t> number = PieceNumberOf(name, start, nameEnd);
    if (!number || *number < firstNumber) continue;
    const bool runWritesIt = *number <= lastNumber &&
                             NumberText(*number, digits) ==
                                 name.substr(start.size(), name.size() - start.size() - nameEnd.size());
    if (runWritesIt) {
      ++plan.replaced;
      existing.push_back(*number - firstNumber + 1);
      continue;
    }
    std::pair<std::int64_t, std::string> older{*number, std::string(name)};
    if (plan.older++ == 0) lowest = highest = older;
    lowest = std::min(lowest, older);
    highest = std::max(highest, std::move(older));
  }
  if (plan.older > 0) {
    plan.firstOlderPath = folder + lowest.second;
    plan.lastOlderPath = folder + highest.second;
  }
}

// The first failure of the run that can be known without writing, as the k-th file meets it.
class FirstFailure {
 public:
  // Runs check, which fails as the run would at its k-th file; keeps the earliest such failure.
  template <typename Check>
  void At(std::int64_t k, Check&& check) {
    if (failure_ && k >= k_) return;
    try {
      check();
    } catch (const Failure& failure) {
      failure_ = failure;
      k_ = k;
    }
  }
  void RaiseAny() const {
    if (failure_) throw *failure_;
  }

 private:
  std::optional<Failure> failure_;
  std::int64_t k_ = 0;
};

// The first file of the run whose name is longer than a file system takes, or 0.
std::int64_t FirstNameTooLong(std::string_view nameInFolder, std::string_view nameEnd,
                              std::int64_t firstNumber, int digits, std::int64_t files) {
  // Names only grow with their numbers: the first number of each width is where one may pass.
  for (std::int64_t number = firstNumber, k = 1; k <= files;) {
    const std::string text = NumberText(number, digits);
    if (nameInFolder.size() + text.size() + nameEnd.size() > NAME_MAX) return k;
    std::int64_t nextWidth = 1;
    for (std::size_t d = 0; d < text.size(); ++d) nextWidth *= 10;
    if (nextWidth <= number) break;
    k += nextWidth - number;
    number = nextWidth;
  }
  return 0;
}

// What the run would fail with before it writes, by the checks the writer itself makes: the
// directory, its lock, what stands at the names the run would write, whether new names may be
// made there and are not too long. Fails with the run's own message for its earliest file.
void CheckAsTheRunWould(const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, std::int64_t firstNumber, int digits,
                        std::int64_t files, const std::vector<std::int64_t>& existing,
                        const std::optional<FileIdentity>& textFile,
                        std::optional<FolderLock::Unlocked>& unlockable) {
  const int directoryError = DirectoriesWouldFail(directory);  // fails on an empty directory
  if (files == 0) return;
  PieceFilePaths paths(directory, nameStart, nameEnd, firstNumber, digits);
  if (directoryError != 0) FailToCreateFile(paths.PathOf(1), directoryError);
  const std::string firstPath = paths.PathOf(1);
  const std::string firstName = paths.NameInDirectory();
  // Creating a file at a name that ends in a slash is creating a directory's file.
  if (firstName.ends_with('/')) FailToCreateFile(firstPath, EISDIR);
  FirstFailure first;
  // The name in its folder: the name start after its last slash, the number, the name end.
  const std::string_view startInFolder = nameStart.substr(nameStart.rfind('/') + 1);
  const std::int64_t tooLong =
      nameEnd.find('/') == std::string_view::npos
          ? FirstNameTooLong(startInFolder, nameEnd, firstNumber, digits, files)
          : 0;
  if (tooLong > 0) {
    const std::string path = paths.PathOf(tooLong);
    first.At(tooLong, [&] { FailToCreateFile(path, ENAMETOOLONG); });
  }
  FileDescriptor folder = OpenAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!folder.IsOpen()) {  // one that may be entered but not read, as the writer opens it
    folder = OpenAt(AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (!folder.IsOpen()) {
    // Made by the run, so new and empty: folders of the name start are not in it.
    if (firstName.find('/') != std::string::npos) FailToCreateFile(firstPath, ENOENT);
    first.RaiseAny();
    return;
  }
  const FolderLock lock(folder.Get(), directory, firstName, true);
  unlockable = lock.Unlockable();

  for (const std::int64_t k : existing) {
    const std::string path = paths.PathOf(k);
    first.At(k, [&] { ProbePieceFile(folder.Get(), paths.NameInDirectory(), path, textFile); });
  }
  // The first name the run creates: its folder must be there (the name start may hold folders)
  // and writable.
  std::vector<std::int64_t> sorted = existing;  // in the directory's order, not the numbers'
  std::sort(sorted.begin(), sorted.end());
  std::int64_t firstNew = 1;
  // A name end with a folder in it gives each file a folder of its own: each new one is checked.
  const bool folderPerFile = nameEnd.find('/') != std::string_view::npos;
  for (std::size_t next = 0; firstNew <= files; ++firstNew) {
    if (next < sorted.size() && sorted[next] == firstNew) {
      ++next;
      continue;
    }
    const std::string path = paths.PathOf(firstNew);
    const std::string_view name = paths.NameInDirectory();
    const std::size_t slash = name.rfind('/');
    const std::string folderOfName =
        slash == std::string_view::npos ? "." : std::string(name.substr(0, slash));
    first.At(firstNew, [&] {
      if (::faccessat(folder.Get(), folderOfName.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        FailToCreateFile(path, errno);
      }
    });
    if (!folderPerFile) break;
  }
  first.RaiseAny();
}

// Hears each piece's title, as the writer would name its file, and whether it came only after the
// piece began: the writer then moves the file to its name at the end.
class TitleCollector final : public PieceSink {
 public:
  struct Told {
    std::string title;
    bool late = true;
  };

  bool BeginPiece() override {
    begun_ = true;
    return true;
  }
  void PieceBytes(std::string_view) override {}
  void Title(std::string_view title) override { current_ = {std::string(title), begun_}; }
  bool WantsTitles() const override { return true; }
  bool TakesBytes() const override { return false; }
  void EndPiece() override {
    titles.push_back(std::move(current_));
    current_ = {};
    begun_ = false;
  }

  std::vector<Told> titles;

 private:
  Told current_;
  bool begun_ = false;
};

// The plan of a run whose files are named by their titles (or by a template of several numbers):
// every name is made as the run makes it and looked up. Older files of such names cannot be told
// from others, and are not counted.
SplitPlan PlanByNames(std::string_view delimiterText, TextSource& text,
                      const std::string& directory, const NameTemplate& names,
                      const SplitRules& rules,
                      const std::function<void(std::int64_t files)>& onCounted) {
  SplitPlan plan;
  TitleCollector collector;
  PieceCutter cutter(delimiterText, rules, collector, {}, text.Stop());
  cutter.CutWhole(text);
  plan.quotedPieces = cutter.QuotedPieces();
  plan.files = static_cast<std::int64_t>(collector.titles.size());
  if (onCounted) onCounted(plan.files);
  const int directoryError = DirectoriesWouldFail(directory);  // fails on an empty directory
  if (plan.files == 0) return plan;
  PieceFilePaths paths(directory, names, rules.firstNumber, PaddedDigits(rules, plan.files));
  std::vector<std::string> named;
  named.reserve(collector.titles.size());
  for (std::int64_t k = 1; k <= plan.files; ++k) {
    named.emplace_back(
        paths.NameTitled(k, collector.titles[static_cast<std::size_t>(k - 1)].title));
  }
  plan.firstPath = named.front();
  plan.lastPath = named.back();
  if (directoryError != 0) FailToCreateFile(plan.firstPath, directoryError);
  FileDescriptor folder = OpenAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!folder.IsOpen()) {
    folder = OpenAt(AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (!folder.IsOpen()) return plan;  // made by the run, so new and empty
  const FolderLock lock(folder.Get(), directory, "", true);
  plan.unlockable = lock.Unlockable();
  // The name within the folder, as the last one named shows where it starts.
  const std::size_t inFolder =
      named.back().size() - std::string_view(paths.NameInDirectory()).size();
  bool newChecked = false;
  for (std::size_t k = 0; k < named.size(); ++k) {
    const std::string& path = named[k];
    const std::string name = path.substr(inFolder);
    struct stat status {};
    if (::fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      ++plan.replaced;
      ProbePieceFile(folder.Get(), name.c_str(), path, text.File());
      // A file moved to its name replaces what stands there, which must be a file.
      if (collector.titles[k].late && !S_ISREG(status.st_mode)) FailToCreateFile(path, EEXIST);
    } else if (!newChecked) {
      newChecked = true;
      if (::faccessat(folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        FailToCreateFile(path, errno);
      }
    }
  }
  return plan;
}

}  // namespace

SplitPlan PlanSplit(std::string_view delimiterText, TextSource& text, const std::string& directory,
                    std::string_view givenStart, std::string_view givenEnd,
                    const SplitRules& rules,
                    const std::function<void(std::int64_t files)>& onCounted) {
  CheckRules(delimiterText, rules);
  const NameTemplate names = NamesOf(rules, givenStart, givenEnd);
  std::string start, end;
  if (!names.IsNumbered(start, end)) {
    return PlanByNames(delimiterText, text, directory, names, rules, onCounted);
  }
  const std::string_view nameStart = start, nameEnd = end;
  SplitPlan plan;
  plan.files = CountFiles(text, delimiterText, rules, &plan.quotedPieces);
  if (onCounted) onCounted(plan.files);
  const int digits = PaddedDigits(rules, plan.files);
  PieceFilePaths paths(directory, names, rules.firstNumber, digits);
  if (plan.files > 0) {
    plan.firstPath = paths.PathOf(1);
    plan.lastPath = paths.PathOf(plan.files);
  }
  std::vector<std::int64_t> existing;
  LookIntoDirectory(directory, nameStart, nameEnd, rules.firstNumber, digits, plan, existing);
  CheckAsTheRunWould(directory, nameStart, nameEnd, rules.firstNumber, digits, plan.files, existing,
                     text.File(), plan.unlockable);
  return plan;
}

SplitPlan PlanSplit(std::string_view delimiterText, std::string_view text,
                    const std::string& directory, std::string_view nameStart,
                    std::string_view nameEnd, const SplitRules& rules) {
  TextInMemory source(text);
  return PlanSplit(delimiterText, source, directory, nameStart, nameEnd, rules);
}

}  // namespace varkello
