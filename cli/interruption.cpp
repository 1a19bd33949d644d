// The handler only sets flags. It is installed without SA_RESTART, so that a read waiting on a
// pipe or a terminal returns and the job can stop between pieces without more input.
#include "cli/interruption.h"

#include <signal.h>

namespace varkello::cli {
namespace {

std::atomic<bool> stopRequested{false};
volatile sig_atomic_t stopSignal = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The first of either signal asks to stop and gives both back their default action, so that a
// second one of either kind ends the program at once, also while a write or a read blocks.
void AskToStop(int signalNumber) {
  stopSignal = signalNumber;
  stopRequested.store(true, std::memory_order_relaxed);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGINT, &byDefault, nullptr);
  sigaction(SIGTERM, &byDefault, nullptr);
}

}  // namespace

void StopOnInterruption() {
  struct sigaction action {};
  action.sa_handler = AskToStop;
  action.sa_flags = 0;
  // Neither signal may interrupt the handler before it has restored the defaults.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopRequested() { return stopRequested; }

int StopSignal() { return stopSignal; }

}  // namespace varkello::cli
