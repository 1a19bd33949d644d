// Advisory locks other programs set on files, and the ones a run holds itself.
#pragma once

namespace varkello {

// What became of an attempt to flock a file.
enum class FlockResult { Taken, HeldByAnother, NotSupported };

// Takes an exclusive flock on fd without waiting; NotSupported where the file system cannot lock,
// with errno telling why.
FlockResult TryExclusiveFlock(int fd);

// How long a run tries again for a lock another holds: a look that takes a lock for a moment (a
// dry run, the window's forecast, AnotherHoldsALock) gives it back well within this, while a
// holder that means it keeps it.
inline constexpr int kMomentaryLockMilliseconds = 100;

// TryExclusiveFlock, tried again every millisecond or two for kMomentaryLockMilliseconds while
// another holds it.
FlockResult TryExclusiveFlockPastALook(int fd);

// Takes an exclusive flock on fd, past a look (TryExclusiveFlockPastALook). False only when
// another open file holds one; a file system that cannot lock gives true, so that the run goes on
// there as it would without.
bool TakeExclusiveFlock(int fd);

// Takes an exclusive open-file-description record lock on the whole of fd without waiting; it
// conflicts with the POSIX record locks (fcntl, lockf) other programs hold. False only when
// another holder refuses it, as above; looks are waited out as for the flock.
bool TakeExclusiveRecordLock(int fd);

// Whether another open file holds a lock on fd that TakeExclusiveFlock or TakeExclusiveRecordLock
// would be refused by; fd may be open for reading only. Looking takes the flock for a moment and
// gives it back at once, which a run that meets it waits out.
bool AnotherHoldsALock(int fd);

// A run's mark on the folder it writes into, beside its flock: an open-file-description read
// lock on one byte far past any directory's size. A flock alone does not tell our runs from any
// other program that locks the folder; the mark does. Best effort: false where it cannot be set.
bool SetRunMark(int folderFd);
// Whether another open file holds the run mark on the folder.
bool AnotherRunMarked(int folderFd);

}  // namespace varkello
