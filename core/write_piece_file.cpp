// The piece file writer. Replacing a file never destroys bytes that another process protects with
// an advisory lock: the file is opened without truncation, locked, and only then emptied.
#include "core/write_piece_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "core/system_error_text.h"

namespace varkello {
namespace {

// Parts are gathered up to this size; a part at least this large is written straight away.
constexpr std::size_t kGatherSize = std::size_t{256} << 10;

void LockOrFail(const FileDescriptor& file, const std::string& shownPath) {
  int result;
  do {
    result = ::flock(file.Get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  // Only another holder refuses the file; a file system without flock support does not.
  if (result != 0 && errno == EWOULDBLOCK) FailToCreateFile(shownPath, errno);
}

// Opens the file for writing, empty. A file that did not exist a moment ago can neither hold
// anybody's bytes nor be locked by anybody, so the common case of a fresh directory costs a
// single open. An existing file is locked before it is emptied, and refused when another process
// holds a lock on it.
FileDescriptor OpenEmpty(int directoryFd, const char* name, const std::string& shownPath) {
  constexpr unsigned kNewFileMode = 0666;
  FileDescriptor file = OpenAt(directoryFd, name, O_RDWR | O_CREAT | O_EXCL, kNewFileMode);
  if (file.IsOpen()) return file;
  if (errno != EEXIST) FailToCreateFile(shownPath, errno);

  file = OpenAt(directoryFd, name, O_RDWR | O_CREAT, kNewFileMode);
  if (!file.IsOpen()) FailToCreateFile(shownPath, errno);
  LockOrFail(file, shownPath);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) FailToCreateFile(shownPath, errno);
  // Devices and pipes cannot be truncated, and truncating an empty file only costs write-back.
  if (S_ISREG(status.st_mode) && status.st_size > 0 && ::ftruncate(file.Get(), 0) != 0) {
    FailToCreateFile(shownPath, errno);
  }
  return file;
}

// Writes every byte, continuing after short writes. False when a write stores nothing or fails.
bool WriteAll(const FileDescriptor& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

[[noreturn]] void FailToWrite() { throw Failure("Stream write error"); }

}  // namespace

void FailToCreateFile(const std::string& shownPath, int errorNumber) {
  throw Failure("Unable to create file \"" + shownPath + "\": " + SystemErrorText(errorNumber));
}

PieceFileOutput::PieceFileOutput(int directoryFd, const char* name, const std::string& shownPath,
                                 std::string& gather)
    : file_(OpenEmpty(directoryFd, name, shownPath)), gather_(gather) {
  gather_.clear();
}

void PieceFileOutput::Append(std::string_view pieceBytes) {
  converter_.Add(pieceBytes, [this](std::string_view fileBytes) { Put(fileBytes); });
}

void PieceFileOutput::Put(std::string_view fileBytes) {
  if (gather_.size() + fileBytes.size() > kGatherSize) Flush();
  if (fileBytes.size() >= kGatherSize) {
    if (!WriteAll(file_, fileBytes)) FailToWrite();
  } else {
    gather_.append(fileBytes);
  }
}

void PieceFileOutput::Flush() {
  if (!WriteAll(file_, gather_)) FailToWrite();
  gather_.clear();
}

void PieceFileOutput::Finish() {
  converter_.Finish([this](std::string_view fileBytes) { Put(fileBytes); });
  Flush();
  // A failed close can mean the bytes never reached the disk (NFS, quotas): not a success.
  if (file_.Close() != 0) FailToWrite();
}

void WritePieceFile(const std::string& path, std::string_view piece) {
  std::string gather;
  PieceFileOutput file(AT_FDCWD, path.c_str(), path, gather);
  file.Append(piece);
  file.Finish();
}

}  // namespace varkello
