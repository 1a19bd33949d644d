// Lock calls retried while interrupted; refusals told from missing support by their error number.
#include "core/files/advisory_locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/base/retry_on_interrupt.h"

namespace varkello {

FlockResult TryExclusiveFlock(int fd) {
  if (RetryOnInterrupt([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
    return FlockResult::Taken;
  }
  return errno == EWOULDBLOCK ? FlockResult::HeldByAnother : FlockResult::NotSupported;
}

namespace {

// Calls attempt until it is not refused, for at most kMomentaryLockMilliseconds.
template <typename Attempt>
bool PastALook(Attempt attempt) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp =
      Clock::now() + std::chrono::milliseconds(kMomentaryLockMilliseconds);
  for (;;) {
    if (attempt()) return true;
    if (Clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
  }
}

}  // namespace

FlockResult TryExclusiveFlockPastALook(int fd) {
  FlockResult result = FlockResult::HeldByAnother;
  PastALook([&] {
    result = TryExclusiveFlock(fd);
    return result != FlockResult::HeldByAnother;
  });
  return result;
}

bool TakeExclusiveFlock(int fd) {
  return TryExclusiveFlockPastALook(fd) != FlockResult::HeldByAnother;
}

bool TakeExclusiveRecordLock(int fd) {
  return PastALook([fd] {
    struct flock wholeFile {};
    wholeFile.l_type = F_WRLCK;
    wholeFile.l_whence = SEEK_SET;
    const int result = RetryOnInterrupt([&] { return ::fcntl(fd, F_OFD_SETLK, &wholeFile); });
    return result == 0 || (errno != EAGAIN && errno != EACCES);
  });
}

bool AnotherHoldsALock(int fd) {
  if (TryExclusiveFlock(fd) == FlockResult::HeldByAnother) return true;
  ::flock(fd, LOCK_UN);
  struct flock wholeFile {};
  wholeFile.l_type = F_WRLCK;
  wholeFile.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &wholeFile) == 0 && wholeFile.l_type != F_UNLCK;
}

namespace {
// The byte the mark locks: far past any real offset, so it never meets a lock on content.
constexpr off_t kRunMarkByte = off_t{0x7FFFFFFF} << 24;

struct flock RunMark(short type) {
  struct flock mark {};
  mark.l_type = type;
  mark.l_whence = SEEK_SET;
  mark.l_start = kRunMarkByte;
  mark.l_len = 1;
  return mark;
}
}  // namespace

bool SetRunMark(int folderFd) {
  struct flock mark = RunMark(F_RDLCK);
  return ::fcntl(folderFd, F_OFD_SETLK, &mark) == 0;
}

bool AnotherRunMarked(int folderFd) {
  struct flock mark = RunMark(F_WRLCK);
  return ::fcntl(folderFd, F_OFD_GETLK, &mark) == 0 && mark.l_type != F_UNLCK;
}

}  // namespace varkello
