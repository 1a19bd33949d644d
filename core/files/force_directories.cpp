// Directory creation. Input: the directory text as typed, absolute or relative to the working
// directory. Walks up to the nearest existing directory, then creates the rest top down.
#include "core/files/force_directories.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/base/failure.h"

namespace varkello {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CollapseSlashRuns(const std::string& path) {
  std::string collapsed;
  collapsed.reserve(path.size());
  for (char byte : path) {
    if (byte == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
    collapsed.push_back(byte);
  }
  return collapsed;
}

// The directories of dir still to create, deepest first. Fails on an empty dir.
std::vector<std::string> MissingSteps(const std::string& dir) {
  if (dir.empty()) throw Failure("Cannot create empty directory");
  std::string path = CollapseSlashRuns(dir);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  std::vector<std::string> missing;
  while (path != "/" && !IsDirectory(path)) {
    missing.push_back(path);
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos) break;  // relative: the working directory is the top
    path.erase(lastSlash == 0 ? 1 : lastSlash);
  }
  return missing;
}

}  // namespace

bool ForceDirectories(const std::string& dir) { return MakeDirectories(dir) == 0; }

int MakeDirectories(const std::string& dir) {
  const std::vector<std::string> missing = MissingSteps(dir);
  for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
    if (::mkdir(step->c_str(), 0777) == 0) continue;
    const int error = errno;
    if (error != EEXIST) return error;
    if (!IsDirectory(*step)) return ENOTDIR;  // a file, or a link to one, has the name
    // another process made it meanwhile
  }
  return 0;
}

int DirectoriesWouldFail(const std::string& dir) {
  const std::vector<std::string> missing = MissingSteps(dir);
  if (missing.empty()) return 0;
  const std::string& top = missing.back();  // made first, in the nearest existing directory
  struct stat status {};
  if (::lstat(top.c_str(), &status) == 0) return ENOTDIR;  // a file, or a link, has the name
  if (errno == ENAMETOOLONG || errno == ENOTDIR || errno == ELOOP) return errno;
  const std::size_t lastSlash = top.rfind('/');
  const std::string parent = lastSlash == std::string::npos ? "." : top.substr(0, lastSlash + 1);
  if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  for (const std::string& step : missing) {
    const std::size_t nameStart = step.rfind('/') + 1;  // npos + 1 is 0: a relative top
    if (step.size() - nameStart > NAME_MAX) return ENAMETOOLONG;
  }
  if (missing.front().size() >= PATH_MAX) return ENAMETOOLONG;
  return 0;
}

FileDescriptor OpenDirectoryOfFiles(const std::string& dir) {
  FileDescriptor opened = OpenAt(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!opened.IsOpen()) opened = OpenAt(AT_FDCWD, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return opened;
}

}  // namespace varkello
