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

// Opens the file for writing, empty, and holds an exclusive lock on it until it is closed, so
// that a second writer into the same directory is refused rather than mixing its bytes in. A new
// file is locked too: between its creation and the lock another writer may have found it, and the
// lock is only ours once that writer has closed it, so what it left is emptied like any old
// content. Only regular files and devices are written: a FIFO would swallow or block the piece.
FileDescriptor OpenEmpty(int directoryFd, const char* name, const std::string& shownPath) {
  constexpr unsigned kNewFileMode = 0666;
  FileDescriptor file = OpenAt(directoryFd, name, O_RDWR | O_CREAT | O_EXCL, kNewFileMode);
  if (!file.IsOpen()) {
    if (errno != EEXIST) FailToCreateFile(shownPath, errno);
    file = OpenAt(directoryFd, name, O_RDWR | O_CREAT, kNewFileMode);
    if (!file.IsOpen()) FailToCreateFile(shownPath, errno);
  }
  LockOrFail(file, shownPath);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) FailToCreateFile(shownPath, errno);
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)) {
    FailToCreateFile(shownPath, ENXIO);  // what opening a socket gives
  }
  // Devices cannot be truncated, and truncating an empty file only costs write-back.
  if (S_ISREG(status.st_mode) && status.st_size > 0 && ::ftruncate(file.Get(), 0) != 0) {
    FailToCreateFile(shownPath, errno);
  }
  return file;
}

// Writes every byte, continuing after short writes. 0, or the error number when a write stores
// nothing or fails.
int WriteAll(const FileDescriptor& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;  // a write that stores nothing: no room for more
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// "Stream write error", with "<shownPath>: <the system's text for errorNumber>" as its detail.
[[noreturn]] void FailToWrite(const std::string& shownPath, int errorNumber) {
  throw Failure("Stream write error", shownPath + ": " + SystemErrorText(errorNumber));
}

}  // namespace

void FailToCreateFile(const std::string& shownPath, int errorNumber) {
  throw Failure("Unable to create file \"" + shownPath + "\": " + SystemErrorText(errorNumber));
}

PieceFileOutput::PieceFileOutput(int directoryFd, const char* name, const std::string& shownPath,
                                 std::string& gather)
    : file_(OpenEmpty(directoryFd, name, shownPath)), shownPath_(shownPath), gather_(gather) {
  gather_.clear();
}

void PieceFileOutput::Append(std::string_view pieceBytes) {
  converter_.Add(pieceBytes, [this](std::string_view fileBytes) { Put(fileBytes); });
}

void PieceFileOutput::Put(std::string_view fileBytes) {
  if (gather_.size() + fileBytes.size() > kGatherSize) Flush();
  if (fileBytes.size() >= kGatherSize) {
    if (const int error = WriteAll(file_, fileBytes)) FailToWrite(shownPath_, error);
  } else {
    gather_.append(fileBytes);
  }
}

void PieceFileOutput::Flush() {
  if (const int error = WriteAll(file_, gather_)) FailToWrite(shownPath_, error);
  gather_.clear();
}

void PieceFileOutput::Finish() {
  converter_.Finish([this](std::string_view fileBytes) { Put(fileBytes); });
  Flush();
  // A failed close can mean the bytes never reached the disk (NFS, quotas): not a success.
  if (file_.Close() != 0) FailToWrite(shownPath_, errno);
}

void WritePieceFile(const std::string& path, std::string_view piece) {
  std::string gather;
  PieceFileOutput file(AT_FDCWD, path.c_str(), path, gather);
  file.Append(piece);
  file.Finish();
}

}  // namespace varkello
