// A pseudo-terminal whose controlling side the test holds and never reads.
#include "tests/support/unread_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace varkello::testing {

UnreadTerminal::UnreadTerminal() : controller_(::posix_openpt(O_RDWR | O_NOCTTY)) {
  if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) {
    // The destructor does not run when a constructor throws, so the descriptor is released here.
    HangUp();
    throw std::runtime_error("no pseudo-terminal");
  }
  path_ = ::ptsname(controller_);
}

UnreadTerminal::~UnreadTerminal() { HangUp(); }

bool UnreadTerminal::WaitForBytes(int timeoutMilliseconds) const {
  pollfd written = {controller_, POLLIN, 0};
  return ::poll(&written, 1, timeoutMilliseconds) == 1;
}

void UnreadTerminal::Fill() {
  const int device = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (device < 0) throw std::runtime_error("cannot open the terminal");
  const std::string line(64, 'f');
  // The kernel moves what was written on to the controller's side a moment later, which makes
  // room again: full means that no byte goes in on three looks a while apart. Its buffers are
  // bounded, so that comes soon; a terminal that keeps taking bytes fails the fixture.
  constexpr int kMostLooks = 200;
  int stillFull = 0;
  for (int look = 0; stillFull < 3; ++look) {
    if (look == kMostLooks) {
      ::close(device);
      throw std::runtime_error("the terminal does not fill up");
    }
    bool took = false;
    while (::write(device, line.data(), line.size()) > 0) took = true;
    stillFull = took ? 0 : stillFull + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(device);
}

void UnreadTerminal::ReadUntilClosed() {
  char bytes[1 << 16];
  // Blocks while a writer is open but silent; the last close makes read fail.
  while (::read(controller_, bytes, sizeof bytes) > 0) {
  }
}

void UnreadTerminal::HangUp() {
  if (controller_ >= 0) ::close(controller_);
  // Makes a second call harmless, such as the destructor's after an explicit hang-up.
  controller_ = -1;
}

}  // namespace varkello::testing
