// Taking back created files by name, checked by identity.
#include "core/created_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varkello {

std::int64_t RemoveCreatedFiles(const std::vector<CreatedFile>& files) {
  std::int64_t removed = 0;
  for (const CreatedFile& file : files) {
    const std::string& path = file.path;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        FileIdentity{status.st_dev, status.st_ino} != file.identity) {
      continue;
    }
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace varkello
