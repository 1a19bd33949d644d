// The piece file writer. Replacing a file never destroys bytes that another process protects with
// an advisory lock, nor the text being split: an existing file is opened without truncation,
// locked and looked at, and only then emptied.
#include "core/files/write_piece_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/retry_on_interrupt.h"
#include "core/base/system_error_text.h"
#include "core/files/advisory_locks.h"

namespace varkello {
namespace {

// Parts are gathered up to this size; the part that would take them past it goes out with them.
constexpr std::size_t kGatherSize = std::size_t{256} << 10;

// Opens the file for writing, empty, and holds an exclusive flock on it until it is closed, so
// that a second writer is refused rather than mixing its bytes in; a file this call created in a
// folder the run has locked needs none (no other run comes in). A file this call created is a
// fresh, empty regular file and needs nothing more. An existing one is first checked: other
// programs' record locks are respected as well, the text being split is never emptied, and only
// regular files and devices are written (a FIFO would swallow or block the piece).
FileDescriptor OpenEmpty(int directoryFd, const char* name, const std::string& shownPath,
                         const std::optional<FileIdentity>& textFile, bool folderLocked,
                         bool& created) {
  constexpr unsigned kNewFileMode = 0666;
  // Write-only: a file the user may write but not read (mode 0200) is the user's to replace, and
  // the locks, the kind and the identity need no more than that.
  FileDescriptor file = OpenAt(directoryFd, name, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
  if (file.IsOpen()) {
    created = true;
    if (!folderLocked && !TakeExclusiveFlock(file.Get())) {
      FailToCreateFile(shownPath, kLockedByAnotherProcess);
    }
    return file;
  }
  if (errno != EEXIST) FailToCreateFile(shownPath, errno);
  // Not waiting: opening a FIFO for writing would wait for a reader (and fails with ENXIO
  // instead, what a socket gives too); a device is made to wait on its writes again below.
  file = OpenAt(directoryFd, name, O_WRONLY | O_CREAT | O_NONBLOCK, kNewFileMode);
  if (!file.IsOpen()) FailToCreateFile(shownPath, errno);
  if (!TakeExclusiveFlock(file.Get()) || !TakeExclusiveRecordLock(file.Get())) {
    FailToCreateFile(shownPath, kLockedByAnotherProcess);
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) FailToCreateFile(shownPath, errno);
  CheckExistingPieceFile(status, shownPath, textFile);
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    FailToCreateFile(shownPath, errno);
  }
  // Devices cannot be truncated, and truncating an empty file only costs write-back.
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    if (RetryOnInterrupt([&] { return ::ftruncate(file.Get(), 0); }) != 0) {
      FailToCreateFile(shownPath, errno);
    }
  }
  return file;
}

// After a write that a signal broke off, or that stored less than asked: once a stop is asked for,
// no write waits again. The file no longer blocks, so that one that would make a write wait (a
// terminal nobody reads) is given up, while one that takes bytes is written on and one in trouble
// (a terminal hung up) reports it as a failure.
void StopWaitingIfStopped(const FileDescriptor& file, const std::atomic<bool>* stop) {
  if (stop == nullptr || !stop->load(std::memory_order_relaxed)) return;
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(file.Get(), F_SETFL, flags | O_NONBLOCK) == -1) throw WriteStopped{};
}

// Lets the writing thread's wake signal through while it lives; it is blocked again after.
class WakeSignalLetThrough {
 public:
  explicit WakeSignalLetThrough(int wakeSignal) : wakeSignal_(wakeSignal) {
    if (wakeSignal_ == 0) return;
    sigemptyset(&only_);
    sigaddset(&only_, wakeSignal_);
    pthread_sigmask(SIG_UNBLOCK, &only_, nullptr);
  }
  ~WakeSignalLetThrough() {
    if (wakeSignal_ != 0) pthread_sigmask(SIG_BLOCK, &only_, nullptr);
  }
  WakeSignalLetThrough(const WakeSignalLetThrough&) = delete;
  WakeSignalLetThrough& operator=(const WakeSignalLetThrough&) = delete;

 private:
  int wakeSignal_;
  sigset_t only_{};
};

// Writes every byte of first and then second, continuing after short writes. 0, or the error
// number when a write stores nothing or fails. A write that a signal broke off goes on, unless
// stop has been set meanwhile: a device that does not drain would hold the stop for ever.
int WriteAll(const FileDescriptor& file, std::string_view first, const std::atomic<bool>* stop,
             int wakeSignal, std::string_view second = {}) {
  while (!first.empty() || !second.empty()) {
    const WakeSignalLetThrough wakeable(wakeSignal);
    // A stop that came since the last look (while the text was read or cut) would otherwise find
    // this write waiting, with no signal left to break it. Looked at once the wake signal is let
    // through: one sent meanwhile has been handled by now.
    StopWaitingIfStopped(file, stop);
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    const ssize_t written = second.empty()  ? ::write(file.Get(), first.data(), first.size())
                            : first.empty() ? ::write(file.Get(), second.data(), second.size())
                                            : ::writev(file.Get(), parts, 2);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) throw WriteStopped{};  // it would wait, after a stop
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;  // a write that stores nothing: no room for more
    // A signal may end it early.
    auto stored = static_cast<std::size_t>(written);
    const std::size_t fromFirst = std::min(stored, first.size());
    first.remove_prefix(fromFirst);
    second.remove_prefix(stored - fromFirst);
  }
  return 0;
}

// Removes the file open as file from the name in directoryFd while still locked and open, and
// only when the name still leads to this very file without a link between: what stands there now
// may be somebody else's. Closes it either way; true when it was removed.
bool RemoveIfStillNamed(int directoryFd, const char* name, FileDescriptor& file) {
  struct stat opened {};
  struct stat named {};
  const bool ours = ::fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
                    ::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  // A stopping signal may break the unlink off on a network mount; the piece must still go.
  const int unlinked =
      ours ? RetryOnInterrupt([&] { return ::unlinkat(directoryFd, name, 0); }) : -1;
  file.Close();
  return unlinked == 0;
}

// "Stream write error", with "<shownPath>: <the system's text for errorNumber>" as its detail.
[[noreturn]] void FailToWrite(const std::string& shownPath, int errorNumber) {
  throw PieceWriteFailure("Stream write error", shownPath + ": " + SystemErrorText(errorNumber));
}

}  // namespace

FileDescriptor OpenPieceFileEmpty(int directoryFd, const char* name, const std::string& shownPath,
                                  const std::optional<FileIdentity>& textFile, bool folderLocked,
                                  bool& created) {
  return OpenEmpty(directoryFd, name, shownPath, textFile, folderLocked, created);
}

void CheckExistingPieceFile(const struct stat& status, const std::string& shownPath,
                            const std::optional<FileIdentity>& textFile) {
  if (textFile && *textFile == FileIdentity{status.st_dev, status.st_ino}) {
    throw Failure(QuotedName(shownPath) + " is the text being split; nothing was written to it");
  }
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)) {
    FailToCreateFile(shownPath, ENXIO);  // what opening a socket gives
  }
}

namespace {

// Why a file cannot be created where the link at name points (its folder is missing or may not be
// written), or 0: also when no link stands at name.
int LinkTargetFolderError(int directoryFd, const char* name) {
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(directoryFd, name, target, sizeof target - 1);
  if (length <= 0) return 0;
  const std::string_view pointed(target, static_cast<std::size_t>(length));
  const std::string_view linkName(name);
  std::string folder;
  if (!pointed.starts_with('/')) {  // relative to the folder the link stands in
    const std::size_t slash = linkName.rfind('/');
    if (slash != std::string_view::npos) folder = std::string(linkName.substr(0, slash + 1));
  }
  const std::size_t slash = pointed.rfind('/');
  if (slash == std::string_view::npos) {
    folder += ".";
  } else {
    folder += slash == 0 ? std::string_view("/") : pointed.substr(0, slash);
  }
  if (::faccessat(directoryFd, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

}  // namespace

void ProbePieceFile(int directoryFd, const char* name, const std::string& shownPath,
                    const std::optional<FileIdentity>& textFile) {
  struct stat status {};
  if (::fstatat(directoryFd, name, &status, 0) != 0) {
    if (errno != ENOENT) FailToCreateFile(shownPath, errno);
    // Free, or a link to a name that is: the run creates it there, in the folder the link
    // points into.
    if (const int error = LinkTargetFolderError(directoryFd, name)) {
      FailToCreateFile(shownPath, error);
    }
    return;
  }
  // In the order the writer meets them: its open, its locks, then what the file is.
  if (S_ISDIR(status.st_mode)) FailToCreateFile(shownPath, EISDIR);
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) FailToCreateFile(shownPath, ENXIO);
  if (::faccessat(directoryFd, name, W_OK, AT_EACCESS) != 0) FailToCreateFile(shownPath, errno);
  if (S_ISREG(status.st_mode)) {
    const FileDescriptor file = OpenAt(directoryFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.IsOpen() && AnotherHoldsALock(file.Get())) {
      FailToCreateFile(shownPath, kLockedByAnotherProcess);
    }
  }
  CheckExistingPieceFile(status, shownPath, textFile);
}

void FailToCreateFile(const std::string& shownPath, int errorNumber) {
  FailToCreateFile(shownPath, SystemErrorText(errorNumber));
}

void FailToCreateFile(const std::string& shownPath, const std::string& reason) {
  throw Failure("Unable to create file " + QuotedName(shownPath) + ": " + reason);
}

OpenPieceFile::OpenPieceFile(int directoryFd, const char* name, const std::string& shownPath,
                             PageAlignedBytes& gather, const PieceFileOptions& options)
    : directoryFd_(directoryFd),
      name_(name),
      stop_(options.stop),
      wakeSignal_(options.wakeSignal),
      asIs_(options.asIs),
      commandInput_(options.commandInput),
      stamp_(options.stamp),
      file_(OpenEmpty(directoryFd, name, shownPath, options.textFile, options.folderLocked,
                      created_)),
      shownPath_(shownPath),
      gather_(gather) {
  gather_.clear();
  StartCompressor(options.compression);
  StartEncoder(options.encoding);
}

// Nobody else can open a file without a name, so it needs no lock; the name it takes is looked
// at (and locked, if it stands) by the caller before FinishAs.
OpenPieceFile::OpenPieceFile(const Unnamed& folder, const std::string& shownPath,
                             PageAlignedBytes& gather, const PieceFileOptions& options)
    : directoryFd_(folder.folderFd),
      name_(nullptr),
      stop_(options.stop),
      wakeSignal_(options.wakeSignal),
      asIs_(options.asIs),
      commandInput_(options.commandInput),
      stamp_(options.stamp),
      created_(true),
      shownPath_(shownPath),
      gather_(gather) {
  int error = 0;
  unnamed_ = std::make_unique<UnnamedFile>(folder.folderFd, folder.folderPath, error);
  if (error != 0) FailToCreateFile(shownPath, error);
  gather_.clear();
  StartCompressor(options.compression);
  StartEncoder(options.encoding);
}

OpenPieceFile::OpenPieceFile(FileDescriptor opened, const std::string& shownPath,
                             PageAlignedBytes& gather, const PieceFileOptions& options)
    : directoryFd_(-1),
      name_(nullptr),
      stop_(options.stop),
      wakeSignal_(options.wakeSignal),
      asIs_(options.asIs),
      commandInput_(options.commandInput),
      stamp_(PieceFileOptions::Stamp::none),
      file_(std::move(opened)),
      shownPath_(shownPath),
      gather_(gather) {
  gather_.clear();
  StartCompressor(options.compression);
  StartEncoder(options.encoding);
}

void OpenPieceFile::StartCompressor(const Compression& compression) {
  compressor_ = MakeFileCompressor(compression);
  if (!compressor_) return;
  compressedOut_ = [this](std::string_view compressed) { WriteOut(compressed); };
}

void OpenPieceFile::StartEncoder(const FileEncoding& encoding) {
  if (!encoding.name.empty()) encoder_ = std::make_unique<Utf8Encoder>(encoding.name);
  mark_ = encoding.mark;
}

void OpenPieceFile::Emit(std::string_view fileBytes) {
  if (encoder_ || !mark_.empty()) {
    encoded_.clear();
    encoded_.swap(mark_);  // the mark starts the file
    if (!encoder_) {
      encoded_.append(fileBytes);
    } else if (carry_.empty()) {
      const std::size_t taken = encoder_->Encode(fileBytes, encoded_, shownPath_);
      carry_.assign(fileBytes.substr(taken));
    } else {
      carry_.append(fileBytes);
      carry_.erase(0, encoder_->Encode(carry_, encoded_, shownPath_));
    }
    fileBytes = encoded_;
  }
  if (compressor_) {
    compressor_->Add(fileBytes, compressedOut_);
  } else {
    WriteOut(fileBytes);
  }
}

void OpenPieceFile::WriteOut(std::string_view first, std::string_view second) {
  if (inputClosed_) return;
  const int error = WriteAll(File(), first, stop_, wakeSignal_, second);
  if (error == EPIPE && commandInput_) {
    inputClosed_ = true;
    return;
  }
  if (error != 0) FailToWrite(shownPath_, error);
}

void OpenPieceFile::Append(std::string_view pieceBytes) {
  if (asIs_) {
    Put(pieceBytes);
    return;
  }
  const auto put = [this](std::string_view fileBytes) { Put(fileBytes); };
  if (std::memchr(pieceBytes.data(), '\r', pieceBytes.size()) == nullptr) {
    converter_.AddWithoutCarriageReturn(pieceBytes, put);  // out from where it lies
    return;
  }
  // CR LF lines are converted straight into the gather buffer, many at once.
  while (!pieceBytes.empty()) {
    if (gather_.size() - lead_ >= kGatherSize) WriteGathered({});
    const std::size_t take = std::min(pieceBytes.size(), kGatherSize - (gather_.size() - lead_));
    const std::size_t before = gather_.size();
    gather_.resize(before + take + 16);
    gather_.resize(before + converter_.AddInto(pieceBytes.substr(0, take), gather_.data() + before));
    pieceBytes.remove_prefix(take);
  }
}

// What is gathered and a part that takes it past the gather size go out in one write, the part
// straight from where it lies when it lies as it will in the file: at an address as far past a
// cache line as its place in the file is. The kernel copies bytes that lie otherwise about a
// third slower on some processors (a piece that begins in the middle of a block of the text
// does), so such a part is copied into the gather buffer, which is kept lined up with the file,
// and written from there: a copy in memory costs less than the slow one.
void OpenPieceFile::Put(std::string_view fileBytes) {
  constexpr std::uintptr_t kCacheLine = 64;
  for (;;) {
    const std::size_t gathered = gather_.size() - lead_;
    if (gathered + fileBytes.size() <= kGatherSize) {
      gather_.append(fileBytes);
      return;
    }
    const std::uint64_t at = written_ + gathered;  // where fileBytes go in the file
    if ((reinterpret_cast<std::uintptr_t>(fileBytes.data()) - at) % kCacheLine == 0) {
      WriteGathered(fileBytes);
      return;
    }
    const std::size_t room = kGatherSize - gathered;
    gather_.append(fileBytes.substr(0, room));
    fileBytes.remove_prefix(room);
    WriteGathered({});
  }
}

void OpenPieceFile::WriteGathered(std::string_view after) {
  const std::string_view gathered(gather_.data() + lead_, gather_.size() - lead_);
  if (Transformed()) {
    Emit(gathered);
    Emit(after);
    written_ += gathered.size() + after.size();
    lead_ = 0;
    gather_.clear();
    return;
  }
  WriteOut(gathered, after);
  written_ += gathered.size() + after.size();
  // The next bytes gathered lie as far past a page as their place in the file.
  lead_ = static_cast<std::size_t>(written_ % PageAlignedBytes::kPage);
  gather_.resize(lead_);
}

void OpenPieceFile::Flush() { WriteGathered({}); }

void OpenPieceFile::CompleteUpToTheEnd() {
  if (!asIs_) converter_.Finish([this](std::string_view fileBytes) { Put(fileBytes); });
  Flush();
  if (!mark_.empty()) Emit({});  // an empty file, too, starts with the mark
  if (!carry_.empty()) {
    throw Failure("cannot write " + QuotedName(shownPath_) +
                  ": its last bytes are no whole UTF-8 character");
  }
}

std::unique_ptr<CompressedFileEnd> OpenPieceFile::SplitOffEnd() {
  struct stat status {};
  if (!compressor_ || unnamed_ || name_ == nullptr || commandInput_ || !file_.IsOpen() ||
      ::fstat(file_.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;  // a device may make a write wait, which only this thread's stop breaks
  }
  CompleteUpToTheEnd();
  auto end = std::make_unique<CompressedFileEnd>();
  end->compressor_ = std::move(compressor_);
  end->file_ = std::move(file_);
  end->directoryFd_ = directoryFd_;
  end->name_ = name_;
  end->shownPath_ = shownPath_;
  end->stamped_ = stamp_ == PieceFileOptions::Stamp::every ||
                  (stamp_ == PieceFileOptions::Stamp::created && created_);
  return end;
}

void CompressedFileEnd::Run() {
  try {
    const CompressedOut out = [this](std::string_view compressed) {
      if (const int error = WriteAll(file_, compressed, nullptr, 0)) FailToWrite(shownPath_, error);
    };
    compressor_->Finish(out);
    compressor_.reset();
    struct stat status {};
    if (stamped_ && ::fstat(file_.Get(), &status) == 0) finished_ = StampOf(status);
  } catch (...) {
    RemoveIfStillNamed(directoryFd_, name_.c_str(), file_);
    throw;
  }
  if (file_.Close() != 0) FailToWrite(shownPath_, errno);
}

void OpenPieceFile::Complete() {
  CompleteUpToTheEnd();
  if (compressor_) compressor_->Finish(compressedOut_);
  // Stamped before the close: after it the name may already lead to another file.
  struct stat status {};
  const bool stamped = stamp_ == PieceFileOptions::Stamp::every ||
                       (stamp_ == PieceFileOptions::Stamp::created && created_);
  if (stamped && ::fstat(File().Get(), &status) == 0) finished_ = StampOf(status);
}

void OpenPieceFile::Close(const std::string& shownPath) {
  // A failed close can mean the bytes never reached the disk (NFS, quotas): not a success.
  if (File().Close() != 0) FailToWrite(shownPath, errno);
}

void OpenPieceFile::Finish() {
  Complete();
  Close(shownPath_);
}

void OpenPieceFile::FinishAs(const std::string& name, bool replace,
                             const std::string& namedPath) {
  try {
    Complete();
  } catch (...) {
    Remove();
    throw;
  }
  if (const int error = unnamed_->Name(name, replace)) {
    Remove();
    FailToCreateFile(namedPath, error);
  }
  Close(namedPath);
}

const FileStamp& OpenPieceFile::StampAsItStands() {
  struct stat status {};
  if (created_ && File().IsOpen() && ::fstat(File().Get(), &status) == 0) {
    finished_ = StampOf(status);
  }
  return finished_;
}

bool OpenPieceFile::Remove() {
  compressor_.reset();  // blocks still being compressed are dropped
  gather_.clear();
  lead_ = 0;
  if (!File().IsOpen()) return false;
  if (unnamed_) {
    unnamed_->Discard();
    File().Close();
    return true;
  }
  if (name_ == nullptr) {  // not a file of its own: nothing to remove
    file_.Close();
    return false;
  }
  return RemoveIfStillNamed(directoryFd_, name_, file_);
}

void WritePieceFile(const std::string& path, std::string_view piece) {
  PageAlignedBytes gather;
  OpenPieceFile file(AT_FDCWD, path.c_str(), path, gather);
  file.Append(piece);
  file.Finish();
}

}  // namespace varkello
