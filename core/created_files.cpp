// Taking back created files by name, checked by identity.
#include "core/created_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/piece_file_paths.h"

namespace varkello {

std::int64_t RemoveCreatedFiles(const std::string& directory, std::string_view nameStart,
                                std::string_view nameEnd, const std::vector<CreatedFile>& files) {
  PieceFilePaths paths(directory, nameStart, nameEnd);
  std::int64_t removed = 0;
  for (const CreatedFile& file : files) {
    const std::string& path = paths.PathOf(file.number);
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
