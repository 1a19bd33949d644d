// The piece file writer. Replacing a file never destroys bytes that another process protects with
// an advisory lock: the file is opened without truncation, locked, and only then emptied.
#include "write_piece_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "file_descriptor.h"
#include "line_breaks.h"
#include "system_error_text.h"

namespace varkello {
namespace {

[[noreturn]] void FailToCreate(const std::string& shownPath, int errorNumber) {
  throw Failure("Unable to create file \"" + shownPath + "\": " + SystemErrorText(errorNumber));
}

void LockOrFail(const FileDescriptor& file, const std::string& shownPath) {
  int result;
  do {
    result = ::flock(file.Get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  // Only another holder refuses the file; a file system without flock support does not.
  if (result != 0 && errno == EWOULDBLOCK) FailToCreate(shownPath, errno);
}

// Opens the file for writing, empty. A file that did not exist a moment ago can neither hold
// anybody's bytes nor be locked by anybody, so the common case of a fresh directory costs a
// single open. An existing file is locked before it is emptied, and refused when another process
// holds a lock on it.
FileDescriptor OpenEmpty(int directoryFd, const char* name, const std::string& shownPath) {
  constexpr unsigned kNewFileMode = 0666;
  FileDescriptor file = OpenAt(directoryFd, name, O_RDWR | O_CREAT | O_EXCL, kNewFileMode);
  if (file.IsOpen()) return file;
  if (errno != EEXIST) FailToCreate(shownPath, errno);

  file = OpenAt(directoryFd, name, O_RDWR | O_CREAT, kNewFileMode);
  if (!file.IsOpen()) FailToCreate(shownPath, errno);
  LockOrFail(file, shownPath);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) FailToCreate(shownPath, errno);
  // Devices and pipes cannot be truncated, and truncating an empty file only costs write-back.
  if (S_ISREG(status.st_mode) && status.st_size > 0 && ::ftruncate(file.Get(), 0) != 0) {
    FailToCreate(shownPath, errno);
  }
  return file;
}

// Writes every byte of parts in order, continuing after short writes. False when a write stores
// nothing or fails.
bool WriteAll(const FileDescriptor& file, std::span<const std::string_view> parts) {
  std::size_t partIndex = 0;
  std::size_t offset = 0;
  while (partIndex < parts.size()) {
    struct iovec vectors[2];
    int count = 0;
    for (std::size_t i = partIndex; i < parts.size() && count < 2; ++i) {
      const std::size_t skip = i == partIndex ? offset : 0;
      vectors[count].iov_base = const_cast<char*>(parts[i].data() + skip);
      vectors[count].iov_len = parts[i].size() - skip;
      ++count;
    }
    const ssize_t written = ::writev(file.Get(), vectors, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    auto remaining = static_cast<std::size_t>(written);
    while (partIndex < parts.size() && remaining >= parts[partIndex].size() - offset) {
      remaining -= parts[partIndex].size() - offset;
      offset = 0;
      ++partIndex;
    }
    offset += remaining;
  }
  return true;
}

}  // namespace

void WritePieceFileAt(int directoryFd, const char* name, const std::string& shownPath,
                      std::string_view piece) {
  FileDescriptor file = OpenEmpty(directoryFd, name, shownPath);
  PieceFileBytes bytes(piece);
  bool written = true;
  for (auto parts = bytes.Next(); written && !parts.empty(); parts = bytes.Next()) {
    written = WriteAll(file, parts);
  }
  // A failed close can mean the bytes never reached the disk (NFS, quotas): not a success.
  const bool closed = file.Close() == 0;
  if (!written || !closed) throw Failure("Stream write error");
}

void WritePieceFile(const std::string& path, std::string_view piece) {
  WritePieceFileAt(AT_FDCWD, path.c_str(), path, piece);
}

}  // namespace varkello
