// Child processes for tests: results travel back over a pipe; each child ends with _exit.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "core/files/folder_lock.h"

namespace varkello::testing {
namespace {

// RunInChild and LockHolder fork a child and talk to it over pipes, where end of file is itself a
// signal. It arrives only once every copy of the write end is closed, so each side closes the ends
// it does not use. RunInChild carries back the text of a body; LockHolder waits for a one-byte
// answer and later ends its child by closing a second pipe. Leaving by _exit skips exit handlers
// and static destructors inherited from the parent.
void WriteAllTo(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // A single write may take fewer bytes than asked for, so the rest is offered again.
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

std::string ReadAllFrom(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  return bytes;
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    // An exception must not unwind into the test framework's frames, which the child has copies
    // of; it travels back as text instead.
    try {
      result = body();
    } catch (const std::exception& error) {
      result = std::string("exception: ") + error.what();
    }
    WriteAllTo(channel[1], result);
    ::_exit(0);
  }
  ::close(channel[1]);
  // Reading comes before waitpid: a child whose result overfills the pipe blocks until someone
  // reads, and waiting first would hang both.
  std::string result = ReadAllFrom(channel[0]);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

LockHolder::LockHolder(const std::string& path, LockKind kind) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    // An exclusive record lock needs a descriptor open for writing; flock does not, and a
    // directory can only be opened for reading.
    const int fd = ::open(path.c_str(), kind == LockKind::RecordLock ? O_RDWR : O_RDONLY);
    bool locked = false;
    // Declared outside the switch so that the object lives on while the child waits below.
    std::optional<FolderLock> run;
    try {
      switch (kind) {
        case LockKind::Flock:
          locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
          break;
        case LockKind::RecordLock:
          locked = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0;
          break;
        case LockKind::Run:
          run.emplace(fd, path, "datei");
          locked = fd >= 0 && !run->Unlockable();
          break;
      }
    } catch (const std::exception&) {
      locked = false;
    }
    const char answer = locked ? 'y' : 'n';
    WriteAllTo(ready[1], std::string(1, answer));
    ::close(ready[1]);
    char ignored;
    // Nothing is ever sent here; the read returns 0 once the parent's end is closed, by the
    // destructor or by the parent's death.
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  const std::string answer = ReadAllFrom(ready[0]);
  ::close(ready[0]);
  // A child that dies before answering leaves an empty text, which counts as a failure too.
  if (answer != "y") throw std::runtime_error("the child could not lock " + path);
}

// Waiting for the child's exit guarantees that its locks are gone when the destructor returns.
LockHolder::~LockHolder() {
  ::close(release_);
  int status = 0;
  ::waitpid(child_, &status, 0);
}

bool DropRootPrivileges() {
  if (::geteuid() != 0) return true;
  constexpr gid_t kNogroup = 65534;
  constexpr uid_t kNobody = 65534;
  // The user id goes last, since changing the groups needs the root rights it gives up.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0;
}

std::string ReachableByAnyUser(const std::string& path) {
  namespace fs = std::filesystem;
  // One copy per process, removed when it ends.
  static const struct Copy {
    explicit Copy(const std::string& original) {
      std::string pattern = (fs::temp_directory_path() / "varkello-program-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      directory = pattern;
      // mkdtemp creates the directory for its owner alone, so others must be let in.
      fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
      program = directory / fs::path(original).filename();
      fs::copy_file(original, program);
      fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    ~Copy() {
      std::error_code ignored;
      fs::remove_all(directory, ignored);
    }
    fs::path directory;
    fs::path program;
  } copy(path);
  return copy.program.string();
}

}  // namespace varkello::testing
