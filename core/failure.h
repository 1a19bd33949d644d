// The one kind of error the program raises: a failure that carries a single message text.
#pragma once

#include <stdexcept>
#include <string>

namespace varkello {

// Raised by the core on every failure; shown to the user word for word.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace varkello
