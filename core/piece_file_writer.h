// Writing the pieces of one run to their numbered files as the splitter delivers them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_descriptor.h"
#include "core/piece_file_paths.h"
#include "core/piece_sink.h"
#include "core/write_piece_file.h"

namespace varkello {

// How far a run is: files completed, and bytes of the text read so far.
struct SaveProgress {
  std::int64_t filesWritten = 0;
  std::uint64_t bytesRead = 0;
};

// What the caller of a run may watch and ask: progress reports (after each file and each block
// read, on the thread that runs the job) and a request to stop before the next file.
struct SaveControl {
  std::function<void(const SaveProgress&)> onProgress;
  const std::atomic<bool>* stopRequested = nullptr;
};

// Piece k goes to directory/nameStart<k>nameEnd. Each file is created when its piece begins and
// closed when it ends, so a failure or a stop leaves every earlier file complete.
class PieceFileWriter final : public PieceSink {
 public:
  // directoryError: 0, or why the directory could not be made, which the first file then fails
  // with.
  PieceFileWriter(const std::string& directory, std::string_view nameStart,
                  std::string_view nameEnd, int directoryError, const SaveControl& control);

  bool BeginPiece() override;
  void PieceBytes(std::string_view bytes) override;
  void EndPiece() override;

  bool StopRequested() const;
  void AddBytesRead(std::size_t count);
  void ReportProgress() const;
  std::int64_t FilesWritten() const { return progress_.filesWritten; }

 private:
  const std::string& directory_;
  int directoryError_;
  const SaveControl& control_;
  PieceFilePaths paths_;
  FileDescriptor directoryHandle_;
  bool directoryOpened_ = false;
  std::string gather_;
  std::optional<PieceFileOutput> file_;
  SaveProgress progress_;
};

}  // namespace varkello
