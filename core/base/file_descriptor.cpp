// RAII for file descriptors.
#include "core/base/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/retry_on_interrupt.h"

namespace varkello {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() { Close(); }

int FileDescriptor::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::Close() noexcept {
  if (fd_ < 0) return 0;
  return ::close(Release());
}

FileDescriptor OpenAt(int directoryFd, const char* path, int flags, unsigned mode) {
  return FileDescriptor(
      RetryOnInterrupt([&] { return ::openat(directoryFd, path, flags | O_CLOEXEC, mode); }));
}

}  // namespace varkello
