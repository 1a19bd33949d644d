// Taking back created files by name, checked by identity, size and modification time.
#include "core/files/created_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/base/file_descriptor.h"
#include "core/files/folder_lock.h"

namespace varkello {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TakenBack RemoveCreatedFiles(const std::vector<CreatedFile>& files,
                             const std::function<bool(std::size_t examined)>& goOn) {
  TakenBack taken;
  std::string folder;
  FileDescriptor folderHandle;
  std::optional<FolderLock> lock;
  for (const CreatedFile& file : files) {
    if (taken.examined > 0 && goOn && !goOn(taken.examined)) return taken;
    ++taken.examined;
    // A run's files share one folder; a folder is opened and locked once for all of its files.
    if (const std::string of = FolderOf(file.path); !folderHandle.IsOpen() || of != folder) {
      lock.reset();
      folder = of;
      folderHandle = OpenAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (!folderHandle.IsOpen()) continue;  // gone, and its files with it
      lock.emplace(folderHandle.Get(), folder, ".", taken.heldBy);
      if (!taken.heldBy.empty()) {
        --taken.examined;  // this one stays, as do those after it
        return taken;
      }
    }
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    struct stat status {};
    if (::fstatat(folderHandle.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || StampOf(status) != file.stamp) {
      ++taken.changed;
      continue;
    }
    if (::unlinkat(folderHandle.Get(), name.c_str(), 0) == 0) ++taken.removed;
  }
  return taken;
}

}  // namespace varkello
