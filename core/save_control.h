// What the caller of a split-and-save run may watch and ask while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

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

}  // namespace varkello
