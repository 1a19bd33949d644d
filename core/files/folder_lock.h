// The lock a run holds on the folder its piece files land in, so that a second run into the same
// folder is refused instead of mixing its files in.
#pragma once

#include <optional>
#include <string>

#include "core/base/file_descriptor.h"

namespace varkello {

// The folder of the piece files is the directory, or the folder below it that the name start
// names ("sub/datei": directory/sub). A lock on it is an exclusive flock on the folder opened for
// reading.
class FolderLock {
 public:
  // Locks the folder that holds nameInDirectory (a piece file's name relative to the open
  // directoryFd, shown as directory + "/" + that name). Fails with "Another run is writing into
  // the directory "FOLDER"" when another run holds the lock, and with LockedByAnotherProcessMessage
  // when another program does. A folder that is missing is left to the
  // first file's failure; one that cannot be locked (no read permission, a file system without
  // flock) is not locked, and Unlockable() says why. With probeOnly the lock is given back at
  // once: what a forecast does.
  FolderLock(int directoryFd, const std::string& directory, const std::string& nameInDirectory,
             bool probeOnly = false)
      : FolderLock(directoryFd, directory, nameInDirectory, probeOnly, nullptr) {}
  // The same, but where another run or program holds the folder nothing is locked and heldBy
  // gets the message a run fails with, for a caller to whom that is no failure but a "not now".
  FolderLock(int directoryFd, const std::string& directory, const std::string& nameInDirectory,
             std::string& heldBy)
      : FolderLock(directoryFd, directory, nameInDirectory, false, &heldBy) {}

  // When it could not be locked: the folder, as shown, and the system's reason.
  struct Unlocked {
    std::string folder, reason;
  };
  const std::optional<Unlocked>& Unlockable() const { return unlockable_; }

 private:
  FolderLock(int directoryFd, const std::string& directory, const std::string& nameInDirectory,
             bool probeOnly, std::string* heldBy);

  FileDescriptor held_;
  std::optional<Unlocked> unlockable_;
};

// "The directory "FOLDER" cannot be locked (REASON): another run could write into it meanwhile".
std::string UnlockedMessage(const FolderLock::Unlocked& unlocked);

// "Another run is writing into the directory "<folder>"": a second run is refused so.
std::string AnotherRunMessage(const std::string& folder);
// "The directory "<folder>" is locked by another process": a program other than our runs holds a
// lock on it, and a run is refused so.
std::string LockedByAnotherProcessMessage(const std::string& folder);

}  // namespace varkello
