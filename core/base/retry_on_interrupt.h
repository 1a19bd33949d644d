// A system call that a signal breaks off (EINTR) before it did anything is simply made again.
#pragma once

#include <cerrno>

namespace varkello {

// call() makes the system call and gives back its result, -1 on failure as the C library does;
// it is called again for as long as it fails with EINTR. Calls whose EINTR means more (a stop to
// look at before a write waits again) keep their own loops.
template <typename Call>
auto RetryOnInterrupt(Call&& call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace varkello
