// The numbered piece files of one run.
#include "core/piece_file_writer.h"

#include <fcntl.h>

namespace varkello {

PieceFileWriter::PieceFileWriter(const std::string& directory, std::string_view nameStart,
                                 std::string_view nameEnd, int directoryError,
                                 const SaveControl& control)
    : directory_(directory),
      directoryError_(directoryError),
      control_(control),
      paths_(directory, nameStart, nameEnd) {}

bool PieceFileWriter::StopRequested() const {
  return control_.stopRequested != nullptr &&
         control_.stopRequested->load(std::memory_order_relaxed);
}

bool PieceFileWriter::BeginPiece() {
  if (StopRequested()) return false;
  const std::string& path = paths_.PathOf(progress_.filesWritten + 1);
  if (directoryError_ != 0) FailToCreateFile(path, directoryError_);
  // Resolving the directory once spares the kernel a path walk per file. When it cannot be
  // opened the files are named by their full paths, so each fails with the system's reason.
  if (!directoryOpened_) {
    directoryHandle_ = OpenAt(AT_FDCWD, directory_.c_str(), O_PATH | O_DIRECTORY);
    directoryOpened_ = true;
  }
  if (directoryHandle_.IsOpen()) {
    file_.emplace(directoryHandle_.Get(), paths_.NameInDirectory(), path, gather_);
  } else {
    file_.emplace(AT_FDCWD, path.c_str(), path, gather_);
  }
  return true;
}

void PieceFileWriter::PieceBytes(std::string_view bytes) { file_->Append(bytes); }

void PieceFileWriter::EndPiece() {
  file_->Finish();
  file_.reset();
  ++progress_.filesWritten;
  ReportProgress();
}

void PieceFileWriter::AddBytesRead(std::size_t count) { progress_.bytesRead += count; }

void PieceFileWriter::ReportProgress() const {
  if (control_.onProgress) control_.onProgress(progress_);
}

}  // namespace varkello
