// What makes a file the same file, whatever path, link or ".." leads to it.
#pragma once

#include <sys/types.h>

namespace varkello {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace varkello
