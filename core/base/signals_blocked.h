// Every signal blocked on the calling thread while this lives, and the mask as it was after. A
// thread started meanwhile inherits the full mask: helper threads (compressing, writing a file's
// end) take no signal, so that a stop and the wake signal reach the thread that reads and
// writes, whose waits they are meant to break off.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace varkello {

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace varkello
