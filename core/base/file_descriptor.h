// Ownership of one open file descriptor.
#pragma once

namespace varkello {

// Move-only owner of a POSIX file descriptor; -1 means none. The destructor closes quietly;
// Close() reports whether the kernel accepted the close.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int Get() const noexcept { return fd_; }
  bool IsOpen() const noexcept { return fd_ >= 0; }
  int Release() noexcept;
  // Closes the descriptor and returns 0, or -1 with errno set. Never retried: on Linux the
  // descriptor is gone even when close reports EINTR.
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// openat(2), retried while interrupted by a signal.
FileDescriptor OpenAt(int directoryFd, const char* path, int flags, unsigned mode = 0);

}  // namespace varkello
