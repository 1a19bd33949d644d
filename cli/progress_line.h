// A progress line on a terminal for long jobs.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace varkello::cli {

// Shows "Datei N" on standard error while a job runs, with " · P %" of the input's bytes when
// its size is known, when standard error is a terminal and the job has run for half a second;
// refreshed a few times a second, cleared at the end.
class ProgressLine {
 public:
  explicit ProgressLine(std::optional<std::uint64_t> inputSize);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(std::int64_t filesWritten, std::uint64_t bytesRead);

 private:
  bool enabled_;
  bool shown_ = false;
  std::optional<std::uint64_t> inputSize_;
  std::chrono::steady_clock::time_point nextRefresh_;
};

}  // namespace varkello::cli
