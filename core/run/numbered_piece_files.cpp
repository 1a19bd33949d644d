// The numbered piece files of one run.
#include "core/run/numbered_piece_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/files/write_piece_file.h"

namespace varkello {

NumberedPieceFiles::NumberedPieceFiles(const std::string& directory, PieceFilePaths paths,
                                       int directoryError, const SaveControl& control,
                                       std::optional<FileIdentity> textFile, bool asIs)
    : directory_(directory),
      directoryError_(directoryError),
      control_(control),
      options_{textFile, control.stopRequested, control.wakeSignal, asIs,
               control.createdFiles != nullptr ? PieceFileOptions::Stamp::created
                                               : PieceFileOptions::Stamp::none},
      paths_(std::move(paths)) {}

bool NumberedPieceFiles::StopRequested() const { return control_.StopRequested(); }

// Resolving the directory once spares the kernel a path walk per file; the lock goes on the
// folder the files land in. When the directory cannot be opened at all the files are named by
// their full paths, so each fails with the system's reason.
void NumberedPieceFiles::OpenAndLockDirectory() {
  directoryOpened_ = true;
  directoryHandle_ = OpenAt(AT_FDCWD, directory_.c_str(), O_RDONLY | O_DIRECTORY);
  if (!directoryHandle_.IsOpen()) {
    directoryHandle_ = OpenAt(AT_FDCWD, directory_.c_str(), O_PATH | O_DIRECTORY);
  }
  if (!directoryHandle_.IsOpen()) return;
  folderLock_.emplace(directoryHandle_.Get(), directory_, paths_.NameInDirectory());
  if (!folderLock_->Unlockable()) {
    options_.folderLocked = true;
    return;
  }
  if (control_.onWarning) control_.onWarning(UnlockedMessage(*folderLock_->Unlockable()));
  options_.stamp = PieceFileOptions::Stamp::every;
}

bool NumberedPieceFiles::BeginPiece() {
  if (StopRequested()) return false;
  const std::int64_t k = progress_.filesWritten + 1;
  underHiddenName_ = paths_.Titled() && !title_;
  if (underHiddenName_) untitledPath_ = paths_.NameUntitled(k);
  const std::string& path = underHiddenName_ ? untitledPath_
                            : paths_.Titled() ? paths_.NameTitled(k, *title_)
                                              : paths_.PathOf(k);
  if (directoryError_ != 0) FailToCreateFile(path, directoryError_);
  if (!directoryOpened_) OpenAndLockDirectory();
  if (underHiddenName_) {
    file_.emplace(OpenPieceFile::Unnamed{directoryHandle_.IsOpen() ? directoryHandle_.Get()
                                                                  : AT_FDCWD,
                                         directory_},
                  untitledPath_, gather_, options_);
  } else {
    Open(paths_.NameInDirectory(), path);
  }
  return true;
}

void NumberedPieceFiles::Open(const std::string& name, const std::string& path) {
  openName_ = directoryHandle_.IsOpen() ? name : path;
  file_.emplace(directoryHandle_.IsOpen() ? directoryHandle_.Get() : AT_FDCWD, openName_.c_str(),
                path, gather_, options_);
}

bool NumberedPieceFiles::MoveToItsName(const std::string& path) {
  const int folder = directoryHandle_.IsOpen() ? directoryHandle_.Get() : AT_FDCWD;
  const std::string name = directoryHandle_.IsOpen() ? paths_.NameInDirectory() : path;
  struct stat status {};
  const bool existed = ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  try {
    if (existed) {
      // What the writer would refuse, and what a move would not write into but replace.
      ProbePieceFile(folder, name.c_str(), path, options_.textFile);
      if (!S_ISREG(status.st_mode)) FailToCreateFile(path, EEXIST);
    }
  } catch (const Failure&) {
    file_->Remove();
    throw;
  }
  file_->FinishAs(name, existed, path);
  return !existed;
}

void NumberedPieceFiles::PieceBytes(std::string_view bytes) { file_->Append(bytes); }

void NumberedPieceFiles::EndPiece() {
  const std::int64_t k = progress_.filesWritten + 1;
  bool created = true;
  if (underHiddenName_) {
    const std::string& named = paths_.NameTitled(k, title_.value_or(std::string()));
    created = MoveToItsName(named);
    underHiddenName_ = false;
  } else {
    file_->Finish();
    created = file_->Created();
  }
  title_.reset();
  const std::string& path = paths_.PathOf(k);
  if (created) {
    ++filesCreated_;
    if (control_.createdFiles != nullptr) {
      control_.createdFiles->push_back({path, file_->FinishedStamp()});
    }
  }
  if (options_.stamp == PieceFileOptions::Stamp::every) {
    writtenUnlocked_.push_back({path, file_->FinishedStamp()});
  }
  file_.reset();
  ++progress_.filesWritten;
  if (control_.onFileWritten) control_.onFileWritten(path);
  ReportProgress();
}

void NumberedPieceFiles::AbandonPiece() {
  if (!file_) return;
  if (file_->Remove()) removedFile_ = OpenPath();
  file_.reset();
  title_.reset();
}

void NumberedPieceFiles::ListFailedPiece() {
  if (!file_) return;
  if (underHiddenName_) {  // what an unnamed file holds is nobody's to take back: it goes
    file_->Remove();
  } else if (file_->Created() && control_.createdFiles != nullptr) {
    control_.createdFiles->push_back({OpenPath(), file_->StampAsItStands()});
  }
  file_.reset();
  title_.reset();
}

SaveResult NumberedPieceFiles::Result(bool stopped) const {
  return {progress_.filesWritten, filesCreated_, stopped, removedFile_};
}

void NumberedPieceFiles::CheckUnchangedInUnlockedFolder() const {
  for (const CreatedFile& written : writtenUnlocked_) {
    struct stat status {};
    if (::lstat(written.path.c_str(), &status) == 0 && StampOf(status) == written.stamp) continue;
    throw Failure(QuotedName(written.path) +
                  " changed after this run wrote it: the directory could not be locked, and "
                  "another run or program wrote into it meanwhile");
  }
}

void NumberedPieceFiles::AddBytesRead(std::size_t count) { progress_.bytesRead += count; }

void NumberedPieceFiles::ReportProgress() const {
  if (control_.onProgress) control_.onProgress(progress_);
}

}  // namespace varkello
