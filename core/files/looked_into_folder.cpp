// Reading a folder once for a plan.
#include "core/files/looked_into_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace varkello {
namespace {

std::optional<std::int64_t> Fits(std::string_view name,
                                 const std::vector<NameTemplate::Part>& parts, std::size_t part,
                                 std::int64_t number) {
  if (part == parts.size()) return name.empty() ? std::optional(number) : std::nullopt;
  const NameTemplate::Part& p = parts[part];
  switch (p.kind) {
    case NameTemplate::Part::Kind::text:
      if (!name.starts_with(p.text)) return std::nullopt;
      return Fits(name.substr(p.text.size()), parts, part + 1, number);
    case NameTemplate::Part::Kind::number:
      for (std::size_t length = 1; length <= std::min<std::size_t>(name.size(), 18); ++length) {
        const std::optional<std::int64_t> read = NumberOfAnyWidth(name.substr(0, length));
        if (!read) break;
        if (auto fits = Fits(name.substr(length), parts, part + 1, number < 0 ? *read : number)) {
          return fits;
        }
      }
      return std::nullopt;
    case NameTemplate::Part::Kind::title:
    case NameTemplate::Part::Kind::key:
      for (std::size_t length = 1; length <= name.size() && name[length - 1] != '/'; ++length) {
        if (auto fits = Fits(name.substr(length), parts, part + 1, number)) return fits;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> NumberIfFits(std::string_view name, const NameTemplate& names) {
  return Fits(name, names.parts, 0, -1);
}

LookedIntoFolder::LookedIntoFolder(int directoryFd, const NameTemplate& names,
                                   std::string_view firstName)
    : directoryFd_(directoryFd), names_(names) {
  const std::size_t slash = firstName.rfind('/');
  if (slash != std::string_view::npos) folder_ = std::string(firstName.substr(0, slash + 1));
  numbered_ = names.IsNumbered(start_, end_) && start_.starts_with(folder_) &&
              end_.find('/') == std::string::npos;
  if (numbered_) start_.erase(0, folder_.size());
  const int folder = ::openat(directoryFd, folder_.empty() ? "." : folder_.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;  // missing (the run makes it, new and empty) or not readable
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(folder), ::closedir);
  if (!entries) {
    ::close(folder);
    return;
  }
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name = entry->d_name;
    if (numbered_) {
      if (const std::optional<Numbered> number = NumberedOf(name)) numbers_.push_back(*number);
      continue;
    }
    std::string inDirectory = folder_ + std::string(name);
    if (NumberIfFits(inDirectory, names)) fitting_.insert(std::move(inDirectory));
  }
  std::sort(numbers_.begin(), numbers_.end());
  listed_ = true;
}

std::optional<LookedIntoFolder::Numbered> LookedIntoFolder::NumberedOf(
    std::string_view nameInFolder) const {
  if (nameInFolder.size() <= start_.size() + end_.size() || !nameInFolder.starts_with(start_) ||
      !nameInFolder.ends_with(end_)) {
    return std::nullopt;
  }
  const std::string_view digits =
      nameInFolder.substr(start_.size(), nameInFolder.size() - start_.size() - end_.size());
  const std::optional<std::int64_t> number = NumberOfAnyWidth(digits);
  if (!number) return std::nullopt;
  return Numbered{*number, static_cast<int>(digits.size())};
}

bool LookedIntoFolder::Holds(const char* name) const {
  const std::string_view wanted(name);
  if (listed_ && wanted.starts_with(folder_) &&
      wanted.find('/', folder_.size()) == std::string_view::npos) {
    if (!numbered_) return fitting_.contains(std::string(wanted));
    if (const std::optional<Numbered> number = NumberedOf(wanted.substr(folder_.size()))) {
      return std::binary_search(numbers_.begin(), numbers_.end(), *number);
    }
  }
  struct stat status {};
  return ::fstatat(directoryFd_, name, &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

void LookedIntoFolder::ForEachFitting(
    const std::function<void(std::int64_t number, const std::string& name)>& visit) const {
  if (!numbered_) {
    for (const std::string& name : fitting_) visit(*NumberIfFits(name, names_), name);
    return;
  }
  for (const auto& [number, width] : numbers_) {
    visit(number, folder_ + start_ + NumberText(number, width) + end_);
  }
}

}  // namespace varkello
