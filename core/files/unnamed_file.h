// A file made in a folder before its name is known, which nobody else can reach or aim at
// meanwhile, and which takes its name only once it is whole.
#pragma once

#include <string>

#include "core/base/file_descriptor.h"

namespace varkello {

// A new, empty regular file (mode 0666 less the umask) open for writing in a folder. Where the
// file system can hold a file without a name (O_TMPFILE) it has none until Name gives it one, and
// it is gone with the descriptor should the program die first. Elsewhere it stands under a hidden
// name made of random bytes, created new without following anything that stands there, and is
// removed unless named.
class UnnamedFile {
 public:
  // In the folder folderFd (an open directory, also one opened with O_PATH) or, with AT_FDCWD,
  // the folder at folderPath. Fails with the system's error number as the value of errorNumber
  // and no file open.
  UnnamedFile(int folderFd, const std::string& folderPath, int& errorNumber);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  FileDescriptor& File() { return file_; }
  // Gives the file name in the folder (relative to folderFd, as folderPath was), replacing what
  // stands there when replace is set, and refusing to otherwise. 0, or the error number.
  int Name(const std::string& name, bool replace);
  // Gives the file up unnamed: whatever stands at its hidden name, if it had one, goes with it.
  void Discard();

 private:
  // The hidden name's path, relative to the folder as the name is.
  std::string HiddenPath(const std::string& hiddenName) const;

  int folderFd_;
  std::string folderPath_;  // "" where folderFd_ is the folder
  FileDescriptor file_;
  std::string standIn_;  // the hidden name, where the file system needs one; "" once named
};

}  // namespace varkello
