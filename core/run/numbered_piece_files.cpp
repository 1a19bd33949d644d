// The numbered piece files of one run.
#include "core/run/numbered_piece_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/signals_blocked.h"
#include "core/files/force_directories.h"
#include "core/files/write_piece_file.h"

namespace varkello {

NumberedPieceFiles::NumberedPieceFiles(const std::string& directory, PieceFilePaths paths,
                                       int directoryError, const SaveControl& control,
                                       std::optional<FileIdentity> textFile, Holds holds, Pass pass,
                                       const FileOutput& output)
    : directory_(directory),
      pass_(pass),
      directoryError_(directoryError),
      control_(control),
      options_{textFile,
               control.stopRequested,
               control.wakeSignal,
               holds == Holds::slices,
               control.createdFiles != nullptr ? PieceFileOptions::Stamp::created
                                               : PieceFileOptions::Stamp::none,
               false,
               output.compression,
               !output.filter.empty(),
               output.encoding},
      paths_(std::move(paths)) {
  if (pass_ == Pass::write && !output.filter.empty()) {
    commands_.emplace(output.filter, output.filterJobs, control.stopRequested);
  }
}

void NumberedPieceFiles::WaitForCommands() {
  if (commands_) commands_->WaitForAll();
}

NumberedPieceFiles::~NumberedPieceFiles() { SettleQuietly(); }

bool NumberedPieceFiles::StopRequested() const { return control_.StopRequested(); }

bool NumberedPieceFiles::EndInTheBackground(const std::string& path, bool created) {
  std::unique_ptr<CompressedFileEnd> end = file_->SplitOffEnd();
  if (!end) return false;
  ending_.emplace();
  ending_->end = std::move(end);
  ending_->path = path;
  ending_->created = created;
  const SignalsBlocked forTheThread;
  Ending& ending = *ending_;
  ending.thread = std::thread([&ending] {
    try {
      ending.end->Run();
    } catch (...) {
      ending.failure = std::current_exception();
    }
  });
  return true;
}

void NumberedPieceFiles::Settle() {
  if (!ending_) return;
  ending_->thread.join();
  Ending ending = std::move(*ending_);
  ending_.reset();
  if (ending.failure) {
    --progress_.filesWritten;
    removedFile_ = ending.path;
    std::rethrow_exception(ending.failure);
  }
  Completed(ending.path, ending.created, ending.end->FinishedStamp());
}

void NumberedPieceFiles::SettleQuietly() noexcept {
  try {
    Settle();
  } catch (...) {  // told by the failure that came with it, or by the stop
  }
}

void NumberedPieceFiles::Completed(const std::string& path, bool created, const FileStamp& stamp) {
  if (created) {
    ++filesCreated_;
    if (control_.createdFiles != nullptr) control_.createdFiles->push_back({path, stamp});
  }
  if (options_.stamp == PieceFileOptions::Stamp::every) writtenUnlocked_.push_back({path, stamp});
  if (control_.onFileWritten) control_.onFileWritten(path);
  ReportProgress();
}

// Resolving the directory once spares the kernel a path walk per file; the lock goes on the
// folder the files land in. When the directory cannot be opened at all the files are named by
// their full paths, so each fails with the system's reason.
void NumberedPieceFiles::OpenAndLockDirectory() {
  directoryOpened_ = true;
  directoryHandle_ = OpenDirectoryOfFiles(directory_);
  if (!directoryHandle_.IsOpen()) return;
  if (pass_ == Pass::look) {
    const FolderLock probe(directoryHandle_.Get(), directory_, paths_.NameInDirectory(), true);
    looked_.unlockable = probe.Unlockable();
    looked_.folder.emplace(directoryHandle_.Get(), paths_.Names(), paths_.NameInDirectory());
    return;
  }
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
  if (pass_ == Pass::look) {
    if (underHiddenName_) {
      LookAt(".", path);  // the file without a name is made in the directory; its name later
    } else {
      lookedNew_ = LookAt(paths_.NameInDirectory(), path);
      if (!paths_.StartNumberEnd()) looked_.names.insert(paths_.NameInDirectory());
    }
    return true;
  }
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
  if (commands_) {
    file_.emplace(commands_->Start(path), path, gather_, options_);
    return;
  }
  openName_ = directoryHandle_.IsOpen() ? name : path;
  file_.emplace(directoryHandle_.IsOpen() ? directoryHandle_.Get() : AT_FDCWD, openName_.c_str(),
                path, gather_, options_);
}

void NumberedPieceFiles::CheckMoveTarget(int folder, const std::string& name,
                                         const std::string& path) const {
  // What the writer would refuse, and what a move would not write into but replace.
  ProbePieceFile(folder, name.c_str(), path, options_.textFile);
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(status.st_mode)) {
    FailToCreateFile(path, EEXIST);
  }
}

bool NumberedPieceFiles::LookAt(const std::string& name, const std::string& path) {
  if (name.ends_with('/')) FailToCreateFile(path, EISDIR);  // a directory's file
  if (!directoryHandle_.IsOpen()) {
    // Made by the run, so new and empty: folders of the name are not in it.
    if (name.find('/') != std::string::npos) FailToCreateFile(path, ENOENT);
    if (name.size() > NAME_MAX) FailToCreateFile(path, ENAMETOOLONG);
    return true;
  }
  const int folder = directoryHandle_.Get();
  if (name != "." && looked_.folder->Holds(name.c_str())) {
    ProbePieceFile(folder, name.c_str(), path, options_.textFile);
    return false;
  }
  // A new name: it must fit, and its folder must be there and writable, as the open finds.
  const std::string_view named = name;
  if (named.size() > NAME_MAX) {
    for (std::size_t from = 0; from <= named.size();) {
      const std::size_t slash = std::min(named.find('/', from), named.size());
      if (slash - from > NAME_MAX) FailToCreateFile(path, ENAMETOOLONG);
      from = slash + 1;
    }
  }
  const std::size_t slash = named.rfind('/');
  const std::string_view folderOfName =
      name == "." || slash == std::string_view::npos ? "." : named.substr(0, slash);
  if (folderOfName != lookedFolder_) {
    const std::string folderName(folderOfName);
    if (::faccessat(folder, folderName.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      FailToCreateFile(path, errno);
    }
    lookedFolder_ = folderName;
  }
  return true;
}

bool NumberedPieceFiles::MoveToItsName(const std::string& path) {
  const int folder = directoryHandle_.IsOpen() ? directoryHandle_.Get() : AT_FDCWD;
  const std::string name = directoryHandle_.IsOpen() ? paths_.NameInDirectory() : path;
  struct stat status {};
  const bool existed = ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  try {
    if (existed) CheckMoveTarget(folder, name, path);
  } catch (const Failure&) {
    file_->Remove();
    throw;
  }
  file_->FinishAs(name, existed, path);
  return !existed;
}

void NumberedPieceFiles::PieceBytes(std::string_view bytes) {
  if (pass_ == Pass::write) file_->Append(bytes);
}

void NumberedPieceFiles::EndLook(std::int64_t k) {
  bool created = lookedNew_;
  if (underHiddenName_) {  // named now, as the writer moves it to its name
    const std::string& named = paths_.NameTitled(k, title_.value_or(std::string()));
    const std::string name = paths_.NameInDirectory();
    created = !directoryHandle_.IsOpen() || !looked_.folder->Holds(name.c_str());
    if (created) {
      LookAt(name, named);
    } else {
      CheckMoveTarget(directoryHandle_.Get(), name, named);
    }
    looked_.names.insert(name);
    underHiddenName_ = false;
  }
  title_.reset();
  looked_.lastPath = paths_.PathOf(k);
  if (progress_.filesWritten == 0) looked_.firstPath = looked_.lastPath;
  if (created) ++filesCreated_;
  ++progress_.filesWritten;
}

void NumberedPieceFiles::EndPiece() {
  const std::int64_t k = progress_.filesWritten + 1;
  if (pass_ == Pass::look) {
    EndLook(k);
    return;
  }
  // The file before is done first: files are told in order, and one ends at a time.
  Settle();
  bool created = true;
  if (underHiddenName_) {
    const std::string& named = paths_.NameTitled(k, title_.value_or(std::string()));
    created = MoveToItsName(named);
    underHiddenName_ = false;
  } else if (EndInTheBackground(paths_.PathOf(k), file_->Created())) {
    title_.reset();
    file_.reset();
    ++progress_.filesWritten;  // told once its end is written (Settle)
    return;
  } else {
    file_->Finish();
    created = file_->Created();
    if (commands_) commands_->InputEnded();
  }
  title_.reset();
  const std::string& path = paths_.PathOf(k);
  ++progress_.filesWritten;
  Completed(path, created, file_->FinishedStamp());
  file_.reset();
}

void NumberedPieceFiles::AbandonPiece() {
  if (!file_) return;
  // Ended before its input is closed: a command must not take a piece cut short for whole.
  if (commands_) commands_->EndAll();
  if (file_->Remove()) removedFile_ = OpenPath();
  file_.reset();
  title_.reset();
}

void NumberedPieceFiles::ListFailedPiece() {
  if (!file_) return;
  if (options_.compression.format != Compression::Format::none || !options_.encoding.Plain()) {
    // Where the file before failed as it ended, the result names that one.
    if (file_->Remove() && removedFile_.empty()) removedFile_ = OpenPath();
  } else if (underHiddenName_) {  // what an unnamed file holds is nobody's to take back: it goes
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

void NumberedPieceFiles::AddBytesRead(std::size_t count, std::optional<std::uint64_t> ofFile) {
  progress_.bytesRead = ofFile.value_or(progress_.bytesRead + count);
}

void NumberedPieceFiles::ReportProgress() const {
  if (control_.onProgress) control_.onProgress(progress_);
}

}  // namespace varkello
