// A run's control that asks for a stop part of the way through the text.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/files/created_files.h"
#include "core/run/save_control.h"

namespace varkello::testing {

// Asks for a stop once more than bytes of the text were read, and lists the files the run
// created. Stays where it is: control points into it.
struct StoppingRun {
  explicit StoppingRun(std::uint64_t bytes) {
    control.stopRequested = &stop;
    control.createdFiles = &created;
    control.onProgress = [this, bytes](const SaveProgress& done) {
      if (done.bytesRead > bytes) stop = true;
    };
  }
  StoppingRun(const StoppingRun&) = delete;
  StoppingRun& operator=(const StoppingRun&) = delete;

  std::atomic<bool> stop{false};
  std::vector<CreatedFile> created;
  SaveControl control;
};

}  // namespace varkello::testing
