// Input reading. A wait or a read interrupted by a signal is reported as an empty block, so that
// the operation can decide whether a stop may end the wait.
#include "core/text/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/system_error_text.h"

namespace varkello {
namespace {

[[noreturn]] void FailToRead(const std::string& name, int errorNumber) {
  throw Failure("cannot read " + QuotedName(name) + ": " + SystemErrorText(errorNumber));
}

}  // namespace

FileText::FileText(const std::string& path, WaitForInput waitForInput)
    : name_(path == "-" ? "standard input" : path),
      fd_(STDIN_FILENO),
      waitForInput_(std::move(waitForInput)),
      buffer_(kBlockSize) {
  // Opening a FIFO waits for its writer, and a signal does not end that wait: where the caller
  // waits for input itself, the open does not wait, and the FIFO is waited on as a pipe is.
  const bool waitsItself = static_cast<bool>(waitForInput_);
  if (path != "-") {
    opened_ = OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | (waitsItself ? O_NONBLOCK : 0));
    if (!opened_.IsOpen()) FailToRead(name_, errno);
    fd_ = opened_.Get();
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) FailToRead(name_, errno);
  if (path != "-" && waitsItself && !S_ISFIFO(status.st_mode)) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags == -1 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == -1) FailToRead(name_, errno);
  }
  if (S_ISDIR(status.st_mode)) FailToRead(name_, EISDIR);
  if (S_ISREG(status.st_mode)) {
    file_ = FileIdentity{status.st_dev, status.st_ino};
    start_ = std::max<off_t>(::lseek(fd_, 0, SEEK_CUR), 0);
  }
  // Files in /proc say 0 and have contents: only a non-empty size is believed.
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    size_ = static_cast<std::uint64_t>(status.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

TextSource::Block FileText::Next() {
  // A pipe or a terminal may keep the read waiting for ever; a file never does.
  if (!size_ && waitForInput_ && !waitForInput_(fd_)) return {};
  const ssize_t got = ::read(fd_, buffer_.data(), kBlockSize);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return {};
    FailToRead(name_, errno);
  }
  consumed_ += static_cast<std::uint64_t>(got);
  return {{buffer_.data(), static_cast<std::size_t>(got)}, got == 0};
}

bool FileText::Rewind() {
  if (!file_ || ::lseek(fd_, start_, SEEK_SET) != start_) return false;
  consumed_ = 0;
  return true;
}

}  // namespace varkello
