// A progress line on a terminal for long jobs.
#pragma once

#include <chrono>
#include <cstdint>

namespace varkello::cli {

// Shows "Datei N von M" on standard error while a job runs, when standard error is a terminal
// and the job has run for half a second; refreshed a few times a second, cleared at the end.
class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(std::int64_t written, std::int64_t total);

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point nextRefresh_;
};

}  // namespace varkello::cli
