// The one kind of error the program raises: a failure that carries a single message text.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace varkello {

// Raised by the core on every failure; its message is shown to the user word for word. A detail,
// when there is one, says more than the message (which file, the system's reason) for a front end
// that can show it after the message.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, std::string detail = {})
      : std::runtime_error(message), detail_(std::move(detail)) {}

  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

}  // namespace varkello
