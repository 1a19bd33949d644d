// A folder of piece files as a plan sees it: looked into, never written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/files/piece_file_paths.h"

namespace varkello {

// What stands in the folder that the first piece file's name lands in (a name relative to the
// open directory, which may hold folders of its own), read once: a plan of a million files asks
// a table, not the kernel, whether a name is taken. Only names the template could give are kept,
// numbered ones as their numbers, so a folder of a million files costs a few MiB. Names in other
// folders (a name end with a folder in it), and every name of a folder that may be entered but
// not read (a drop box), are looked up one by one.
class LookedIntoFolder {
 public:
  LookedIntoFolder(int directoryFd, const NameTemplate& names, std::string_view firstName);

  // Whether anything stands at name, one the template gives, relative to the directory, a link
  // not followed; also when the system cannot tell (the writer's checks then say why).
  bool Holds(const char* name) const;
  // Whether the folder was read whole.
  bool Listed() const { return listed_; }
  // Each name of the folder the template could give, relative to the directory, with its number
  // (-1 for a template without one).
  void ForEachFitting(const std::function<void(std::int64_t number, const std::string& name)>&
                          visit) const;

 private:
  // A numbered name in the folder: its number and how many digits it is written with.
  using Numbered = std::pair<std::int64_t, int>;
  std::optional<Numbered> NumberedOf(std::string_view nameInFolder) const;

  int directoryFd_;
  NameTemplate names_;
  std::string folder_;  // "" or "sub/"
  bool listed_ = false;
  bool numbered_ = false;
  std::string start_, end_;         // of a numbered name, within the folder
  std::vector<Numbered> numbers_;   // sorted
  std::unordered_set<std::string> fitting_;  // the others' names, relative to the directory
};

// The number of the first {n} in name when the template's parts can give name (-1 when it has no
// {n}); nothing when they cannot. A title is any text without a slash.
std::optional<std::int64_t> NumberIfFits(std::string_view name, const NameTemplate& names);

}  // namespace varkello
