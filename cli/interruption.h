// Stopping a job cleanly on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <atomic>

namespace varkello::cli {

// From now on the first SIGINT, SIGTERM or SIGHUP asks the job to stop; a second one ends the
// program at once, as the signal normally does.
void StopOnInterruption();

// Set by the first SIGINT, SIGTERM or SIGHUP.
const std::atomic<bool>& StopRequested();
// The signal that asked to stop, or 0.
int StopSignal();

// Waits until fd has input or a stopping signal has come that no earlier wait reported, also one
// that came before this wait began. False for the signal.
bool WaitForInputOrInterruption(int fd);

// After the stop is done: ends the program by the signal that asked for it, with its default
// action, so that the shell or whoever started the program sees that signal and not an exit.
[[noreturn]] void EndByStopSignal();

}  // namespace varkello::cli
