// Stopping a job cleanly on SIGINT and SIGTERM.
#pragma once

#include <atomic>

namespace varkello::cli {

// From now on the first SIGINT or SIGTERM asks the job to stop (the file being written is
// completed); a second one ends the program at once, as the signal normally does.
void StopOnInterruption();

// Set by the first SIGINT or SIGTERM.
const std::atomic<bool>& StopRequested();
// The signal that asked to stop, or 0.
int StopSignal();

}  // namespace varkello::cli
