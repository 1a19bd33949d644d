// Running a piece of a test in a child process: another lock holder, or a user without root.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace varkello::testing {

// Runs body in a forked child and gives back what the child returned as text, or an empty
// string when it returned nothing; the child never returns into the test framework.
std::string RunInChild(const std::function<std::string()>& body);

// The advisory locks programs put on files: flock, and POSIX record locks (fcntl, lockf); and the
// lock a run of ours holds on the folder it writes into, taken by the run's own code.
enum class LockKind { Flock, RecordLock, Run };

// A child that holds an exclusive lock on a file (or a directory, by flock) until it is destroyed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path, LockKind kind = LockKind::Flock);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t child_ = -1;
  int release_ = -1;
};

// A copy of the program at path that any user may run, for a child that leaves root: the
// checkout may lie below a directory only its owner can enter (a home of mode 0700). The copy
// lives in a fresh directory under the system's temporary directory until the process ends.
std::string ReachableByAnyUser(const std::string& path);

// Leaves root for an unprivileged user so that permission bits apply. Returns false when that is
// impossible (not root and no other user).
bool DropRootPrivileges();

}  // namespace varkello::testing
