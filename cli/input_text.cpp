// Input reading. A regular file is mapped read-only; a stream is read into an anonymous mapping
// that mremap enlarges in place or moves without copying, so the peak stays near the input size.
#include "cli/input_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "core/file_descriptor.h"
#include "core/system_error_text.h"

namespace varkello::cli {
namespace {

[[noreturn]] void FailToRead(const std::string& name, int errorNumber) {
  throw Failure("cannot read \"" + name + "\": " + SystemErrorText(errorNumber));
}

constexpr std::size_t kFirstCapacity = std::size_t{1} << 20;

}  // namespace

InputText::InputText(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path;
  FileDescriptor opened;
  int fd = STDIN_FILENO;
  if (!standardInput) {
    opened = OpenAt(AT_FDCWD, path.c_str(), O_RDONLY);
    if (!opened.IsOpen()) FailToRead(name, errno);
    fd = opened.Get();
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) FailToRead(name, errno);
  if (S_ISDIR(status.st_mode)) FailToRead(name, EISDIR);
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    Map(fd, static_cast<std::size_t>(status.st_size), name);
  } else {
    ReadAll(fd, name);  // an empty regular file may still be a /proc file with contents
  }
}

InputText::~InputText() {
  if (data_ != nullptr) ::munmap(data_, mappedSize_);
}

void InputText::Map(int fd, std::size_t size, const std::string& name) {
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) FailToRead(name, errno);
  ::madvise(mapped, size, MADV_SEQUENTIAL);
  data_ = static_cast<char*>(mapped);
  size_ = mappedSize_ = size;
}

void InputText::ReadAll(int fd, const std::string& name) {
  std::size_t capacity = kFirstCapacity;
  void* memory =
      ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) FailToRead(name, errno);
  data_ = static_cast<char*>(memory);
  mappedSize_ = capacity;
  for (;;) {
    if (size_ == capacity) {
      void* grown = ::mremap(data_, capacity, capacity * 2, MREMAP_MAYMOVE);
      if (grown == MAP_FAILED) FailToRead(name, errno);
      data_ = static_cast<char*>(grown);
      capacity *= 2;
      mappedSize_ = capacity;
    }
    const ssize_t got = ::read(fd, data_ + size_, capacity - size_);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      FailToRead(name, errno);
    }
    size_ += static_cast<std::size_t>(got);
  }
}

}  // namespace varkello::cli
