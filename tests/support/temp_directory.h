// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace varkello::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Makes a directory the working directory for as long as it lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

std::string ReadFileBytes(const std::string& path);
// Every regular file below dir (none when dir is missing), by its path relative to dir.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& dir);
// How many entries dir holds (none when it is missing).
std::size_t EntriesIn(const std::filesystem::path& dir);
// The names of the entries dir holds, of any kind and hidden ones too, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& dir);
// Waits until dir holds at least count entries, written by another process; false when it does
// not within patience.
bool WaitForEntries(const std::filesystem::path& dir, std::size_t count,
                    std::chrono::milliseconds patience = std::chrono::seconds(30));

void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace varkello::testing
