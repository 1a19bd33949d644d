// What the caller of a split-and-save run may watch and ask while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/files/created_files.h"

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
  // A signal the running thread keeps blocked, let through only while a piece file is written,
  // so that it breaks a write that waits after a stop and no other system call; 0 for none.
  int wakeSignal = 0;
  // When given, every file the run creates new (rather than replacing one) is listed here, for
  // taking it back later; it costs one fstat per such file.
  std::vector<CreatedFile>* createdFiles = nullptr;
  // When given, the run counts its files before it writes the first (as it does for numbers of
  // one width) and tells the count here, before anything is made; a failure raised here ends the
  // run with nothing written.
  std::function<void(std::int64_t files)> onCounted;
  // The count a plan of the same text by the same run found, when the caller has it: the run
  // then does not count again, and tells onCounted this one.
  std::optional<std::int64_t> knownFiles;
  // What the run says on the way without stopping: that the folder could not be locked.
  std::function<void(const std::string& message)> onWarning;
  // Each file's path once it is written and closed, in order.
  std::function<void(const std::string& path)> onFileWritten;

  // Whether a stop has been asked for.
  bool StopRequested() const {
    return stopRequested != nullptr && stopRequested->load(std::memory_order_relaxed);
  }
};

}  // namespace varkello
