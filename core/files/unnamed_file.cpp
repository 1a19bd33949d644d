// The unnamed file: O_TMPFILE where the file system has it, else a name nobody can guess.
#include "core/files/unnamed_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/base/retry_on_interrupt.h"

namespace varkello {
namespace {

constexpr unsigned kNewFileMode = 0666;

// ".varkello-" and 24 hexadecimal digits from the kernel's random source, ".part".
std::string RandomHiddenName() {
  std::uint8_t bytes[12] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t read = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (read > 0) got += static_cast<std::size_t>(read);
    // EINTR only: the call blocks solely before the pool is first seeded, at early boot.
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".varkello-";
  for (const std::uint8_t byte : bytes) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xf];
  }
  return name + ".part";
}

// A file system without O_TMPFILE says so in one of these.
bool NoUnnamedFiles(int errorNumber) {
  return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL ||
         errorNumber == ENOTSUP;
}

// Links the open file at name: straight from the descriptor where the process may (it needs
// CAP_DAC_READ_SEARCH), else through its entry in /proc. 0, or the error number.
int LinkOpenFile(int fd, int folderFd, const char* name) {
  if (::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0) return 0;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

}  // namespace

UnnamedFile::UnnamedFile(int folderFd, const std::string& folderPath, int& errorNumber)
    : folderFd_(folderFd), folderPath_(folderFd == AT_FDCWD ? folderPath : std::string()) {
  errorNumber = 0;
  const char* folder = folderPath_.empty() ? "." : folderPath_.c_str();
  file_ = OpenAt(folderFd_, folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  if (file_.IsOpen()) return;
  if (!NoUnnamedFiles(errno)) {
    errorNumber = errno;
    return;
  }
  // Never a file or link that stands at the name already: one planted there is refused, and
  // another name drawn.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string hidden = HiddenPath(RandomHiddenName());
    file_ = OpenAt(folderFd_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   kNewFileMode);
    if (file_.IsOpen()) {
      standIn_ = hidden;
      return;
    }
    if (errno != EEXIST) break;
  }
  errorNumber = errno;
}

UnnamedFile::~UnnamedFile() { Discard(); }

std::string UnnamedFile::HiddenPath(const std::string& hiddenName) const {
  if (folderPath_.empty()) return hiddenName;
  return folderPath_ + (folderPath_.back() == '/' ? "" : "/") + hiddenName;
}

int UnnamedFile::Name(const std::string& name, bool replace) {
  if (!file_.IsOpen()) return EBADF;
  if (!standIn_.empty()) {
    if (!replace) {
      // A link never replaces, whatever stands at the name; the hidden name then goes.
      if (::linkat(folderFd_, standIn_.c_str(), folderFd_, name.c_str(), 0) != 0) return errno;
      ::unlinkat(folderFd_, standIn_.c_str(), 0);
    } else if (::renameat(folderFd_, standIn_.c_str(), folderFd_, name.c_str()) != 0) {
      return errno;
    }
    standIn_.clear();
    return 0;
  }
  if (!replace) return LinkOpenFile(file_.Get(), folderFd_, name.c_str());
  // A file is replaced in one step by a rename: linked first under a hidden name of its own.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string hidden = HiddenPath(RandomHiddenName());
    const int error = LinkOpenFile(file_.Get(), folderFd_, hidden.c_str());
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (::renameat(folderFd_, hidden.c_str(), folderFd_, name.c_str()) == 0) return 0;
    const int renameError = errno;
    ::unlinkat(folderFd_, hidden.c_str(), 0);
    return renameError;
  }
  return EEXIST;
}

void UnnamedFile::Discard() {
  if (!standIn_.empty() && file_.IsOpen()) {
    // Only while the hidden name still leads to this very file.
    struct stat opened {};
    struct stat named {};
    if (::fstat(file_.Get(), &opened) == 0 &&
        ::fstatat(folderFd_, standIn_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      RetryOnInterrupt([this] { return ::unlinkat(folderFd_, standIn_.c_str(), 0); });
    }
  }
  standIn_.clear();
}

}  // namespace varkello
