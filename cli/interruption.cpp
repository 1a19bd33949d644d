// The handler sets flags and writes a byte into a pipe of its own: a wait for input watches that
// pipe too, so a signal that came while the job was busy still ends the next wait instead of
// being missed by it.
#include "cli/interruption.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace varkello::cli {
namespace {

std::atomic<bool> stopRequested{false};
int signalled[2] = {-1, -1};  // read and write end of the pipe the handler writes into
volatile sig_atomic_t stopSignal = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t caught[std::size(kStoppingSignals)] = {};  // which of them the handler takes

// The first of these signals asks to stop and gives all of them back their default action, so
// that a second one of any kind ends the program at once, also while a write or a read blocks.
void AskToStop(int signalNumber) {
  const int savedErrno = errno;
  stopSignal = signalNumber;
  stopRequested.store(true, std::memory_order_relaxed);
  if (signalled[1] >= 0) {
    // A full pipe already holds a signal that no wait has reported: nothing is lost.
    const ssize_t written = ::write(signalled[1], "!", 1);
    static_cast<void>(written);
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (std::size_t k = 0; k < std::size(kStoppingSignals); ++k) {
    if (caught[k]) sigaction(kStoppingSignals[k], &byDefault, nullptr);
  }
  errno = savedErrno;
}

}  // namespace

void StopOnInterruption() {
  if (signalled[0] < 0 && ::pipe2(signalled, O_CLOEXEC | O_NONBLOCK) != 0) {
    signalled[0] = signalled[1] = -1;  // then a signal ends only a wait it interrupts
  }
  struct sigaction action {};
  action.sa_handler = AskToStop;
  action.sa_flags = 0;
  // No other stopping signal may interrupt the handler before it has restored the defaults.
  sigemptyset(&action.sa_mask);
  for (const int stopping : kStoppingSignals) sigaddset(&action.sa_mask, stopping);
  // A signal ignored from the start (SIGHUP under nohup) stays ignored, as in other tools.
  for (std::size_t k = 0; k < std::size(kStoppingSignals); ++k) {
    struct sigaction current {};
    if (sigaction(kStoppingSignals[k], nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    caught[k] = 1;
    sigaction(kStoppingSignals[k], &action, nullptr);
  }
}

const std::atomic<bool>& StopRequested() { return stopRequested; }

int StopSignal() { return stopSignal; }

bool WaitForInputOrInterruption(int fd) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {signalled[0], POLLIN, 0}};
  const nfds_t count = signalled[0] >= 0 ? 2 : 1;
  while (::poll(watched, count, -1) < 0) {
    if (errno != EINTR) return true;  // let the read itself report the trouble
  }
  if (count == 1 || (watched[1].revents & POLLIN) == 0) return true;
  char drained[16];
  while (::read(signalled[0], drained, sizeof drained) > 0) {
  }
  return false;
}

void EndByStopSignal() {
  const int signalNumber = stopSignal;
  ::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  std::_Exit(128 + signalNumber);  // not reached: the default action ends the program
}

}  // namespace varkello::cli
