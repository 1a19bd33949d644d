// Slices gathered into files as they stream by.
#include "core/shape/piece_chunker.h"

#include <cstdint>
#include <utility>

#include "core/base/failure.h"

namespace varkello {

PieceChunker::PieceChunker(const Chunking& chunking, bool skipEmpty, PieceSink& files,
                           std::function<void()> onOversized)
    : chunking_(chunking),
      skipEmpty_(skipEmpty),
      files_(files),
      onOversized_(std::move(onOversized)),
      takesBytes_(files.TakesBytes()),
      takingHeader_(chunking.header) {}

bool PieceChunker::BeginPiece() {
  if (refused_) return false;
  contentSeen_ = false;
  prefix_.clear();
  return true;
}

void PieceChunker::PieceBytes(std::string_view bytes) {
  if (bytes.empty() || refused_) return;
  if (!contentSeen_) {
    contentSeen_ = true;
    Take(prefix_);
    prefix_.clear();
  }
  Take(bytes);
}

void PieceChunker::KeptBytes(std::string_view bytes) {
  if (refused_) return;
  if (contentSeen_) {
    Take(bytes);
  } else {
    prefix_.append(bytes);  // an opening quote, or the delimiter of what may be an empty piece
  }
}

void PieceChunker::EndPiece() {
  if (refused_) return;
  if (!contentSeen_) {
    if (prefix_.empty() || skipEmpty_) return;  // no bytes, or an empty piece left out
    Take(prefix_);
    prefix_.clear();
  }
  EndSlice();
}

std::int64_t PieceChunker::WholePiecesAtOnce() const {
  if (refused_ || takingHeader_ || skipEmpty_ || chunking_.bytesPerFile > 0 || !fileOpen_) {
    return 0;
  }
  if (chunking_.piecesPerFile == 0) return INT64_MAX;
  return chunking_.piecesPerFile - fileSlices_;
}

void PieceChunker::WholePieces(std::string_view slices, std::int64_t count) {
  Write(slices);
  fileSlices_ += count;
  if (chunking_.piecesPerFile > 0 && fileSlices_ >= chunking_.piecesPerFile) CloseFile();
}

void PieceChunker::Take(std::string_view bytes) {
  if (bytes.empty() || refused_) return;
  if (takingHeader_) {
    headerSize_ += bytes.size();
    if (headerSize_ > kLargestHeader) {
      throw Failure("The first piece is too large for a header: more than 16 MiB");
    }
    if (takesBytes_) header_.append(bytes);
    return;
  }
  if (placed_) {
    Write(bytes);
    return;
  }
  const std::uint64_t sliceSize = heldSize_ + bytes.size();
  if (chunking_.bytesPerFile > 0 && FitsOpenFile(sliceSize)) {
    heldSize_ = sliceSize;
    if (takesBytes_) held_.Append(bytes);
    return;
  }
  // The slice does not fit the open file (or nothing holds it back): it starts the next file.
  if (!FitsOpenFile(0) || chunking_.bytesPerFile > 0) {
    CloseFile();
    if (!OpenFile()) return;
  }
  placed_ = true;
  PassHeld();
  Write(bytes);
}

void PieceChunker::EndSlice() {
  if (takingHeader_) {
    takingHeader_ = false;
    return;
  }
  if (!placed_) PassHeld();  // held back, and it fits the open file
  placed_ = false;
  if (refused_) return;
  ++fileSlices_;
  const std::uint64_t limit = chunking_.bytesPerFile;
  if (limit > 0 && fileSlices_ == 1 && fileSize_ > limit && onOversized_) onOversized_();
  if ((chunking_.piecesPerFile > 0 && fileSlices_ >= chunking_.piecesPerFile) ||
      (limit > 0 && fileSize_ >= limit)) {
    CloseFile();
  }
}

bool PieceChunker::FitsOpenFile(std::uint64_t sliceBytes) const {
  if (!fileOpen_) return false;
  if (chunking_.piecesPerFile > 0 && fileSlices_ >= chunking_.piecesPerFile) return false;
  return chunking_.bytesPerFile == 0 || fileSize_ + sliceBytes <= chunking_.bytesPerFile;
}

bool PieceChunker::OpenFile() {
  if (!files_.BeginPiece()) {
    refused_ = true;
    return false;
  }
  fileOpen_ = true;
  fileSlices_ = 0;
  fileSize_ = 0;
  if (takesBytes_) {
    Write(header_);
  } else {
    fileSize_ = headerSize_;
  }
  return true;
}

void PieceChunker::CloseFile() {
  if (!fileOpen_) return;
  fileOpen_ = false;
  files_.EndPiece();
}

void PieceChunker::Write(std::string_view bytes) {
  fileSize_ += bytes.size();
  if (takesBytes_ && !bytes.empty()) files_.PieceBytes(bytes);
}

void PieceChunker::PassHeld() {
  if (takesBytes_) {
    held_.PassOn([this](std::string_view part) { Write(part); });
  } else {
    fileSize_ += heldSize_;
  }
  heldSize_ = 0;
}

void PieceChunker::Finish() { CloseFile(); }

}  // namespace varkello
