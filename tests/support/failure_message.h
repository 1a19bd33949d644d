// The message of the Failure an action raises, for comparing in tests.
#pragma once

#include <string>

#include "core/base/failure.h"

namespace varkello::testing {

// Runs action and gives back the message of the Failure it raised, or "(no failure)".
template <typename Action>
std::string FailureMessageOf(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

}  // namespace varkello::testing
