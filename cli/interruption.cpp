// The handler only sets flags. It is installed without SA_RESTART, so that a read waiting on a
// pipe or a terminal returns and the job can stop between pieces without more input.
#include "cli/interruption.h"

#include <signal.h>

namespace varkello::cli {
namespace {

std::atomic<bool> stopRequested{false};
volatile sig_atomic_t stopSignal = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void AskToStop(int signalNumber) {
  stopSignal = signalNumber;
  stopRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

void StopOnInterruption() {
  struct sigaction action {};
  action.sa_handler = AskToStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopRequested() { return stopRequested; }

int StopSignal() { return stopSignal; }

}  // namespace varkello::cli
