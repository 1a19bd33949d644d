// What makes a file the same file, whatever path, link or ".." leads to it, and what shows that it
// is still as it was left.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace varkello {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file as it was at one moment. The identity alone does not tell a file from one made anew
// after it was removed: file systems hand a freed inode to the next new file at once. Size and
// modification time to the nanosecond do, and they tell a file changed since.
struct FileStamp {
  FileIdentity identity;
  std::int64_t size = -1;
  std::int64_t modifiedNs = -1;
  bool operator==(const FileStamp&) const = default;
};

inline FileStamp StampOf(const struct stat& status) {
  return {{status.st_dev, status.st_ino},
          static_cast<std::int64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
              status.st_mtim.tv_nsec};
}

}  // namespace varkello
