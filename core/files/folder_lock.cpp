// Finding, opening and locking the folder of the piece files.
#include "core/files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/system_error_text.h"
#include "core/files/advisory_locks.h"

namespace varkello {

std::string AnotherRunMessage(const std::string& folder) {
  return "Another run is writing into the directory " + QuotedName(folder);
}

std::string LockedByAnotherProcessMessage(const std::string& folder) {
  return "The directory " + QuotedName(folder) + " is locked by another process";
}

FolderLock::FolderLock(int directoryFd, const std::string& directory,
                       const std::string& nameInDirectory, bool probeOnly, std::string* heldBy) {
  const std::size_t slash = nameInDirectory.rfind('/');
  const std::string below = slash == std::string::npos ? "" : nameInDirectory.substr(0, slash);
  const std::string shown = below.empty()                   ? directory
                            : directory.ends_with('/') ? directory + below
                                                         : directory + "/" + below;
  held_ =
      OpenAt(directoryFd, below.empty() ? "." : below.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int reason = errno;
  if (!held_.IsOpen() && (reason == ENOENT || reason == ENOTDIR)) return;
  if (held_.IsOpen()) {
    // The mark is there before the flock can be seen, so that a second run always tells the first
    // as a run. A flock without a mark is a look that gives it back at once, or another program.
    if (!probeOnly) SetRunMark(held_.Get());
    FlockResult flock = TryExclusiveFlock(held_.Get());
    const bool anotherRun = flock == FlockResult::HeldByAnother && AnotherRunMarked(held_.Get());
    if (flock == FlockResult::HeldByAnother && !anotherRun && !probeOnly) {
      flock = TryExclusiveFlockPastALook(held_.Get());
    }
    switch (flock) {
      case FlockResult::Taken:
        if (probeOnly) ::flock(held_.Get(), LOCK_UN);
        return;
      case FlockResult::HeldByAnother: {
        std::string message = anotherRun || AnotherRunMarked(held_.Get())
                                  ? AnotherRunMessage(shown)
                                  : LockedByAnotherProcessMessage(shown);
        if (heldBy == nullptr) throw Failure(message);
        *heldBy = std::move(message);
        held_ = FileDescriptor();
        return;
      }
      case FlockResult::NotSupported:
        reason = errno;
        break;
    }
  }
  unlockable_ = Unlocked{shown, SystemErrorText(reason)};
}

std::string UnlockedMessage(const FolderLock::Unlocked& unlocked) {
  return "The directory " + QuotedName(unlocked.folder) + " cannot be locked (" + unlocked.reason +
         "): another run could write into it meanwhile";
}

}  // namespace varkello
