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

// Waits until fd has input or a SIGINT or SIGTERM has come that no earlier wait reported, also
// one that came before this wait began. False for the signal.
bool WaitForInputOrInterruption(int fd);

}  // namespace varkello::cli
