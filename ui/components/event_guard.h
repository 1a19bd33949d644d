// The one place where a C++ exception raised by an event handler is stopped before it could
// unwind through GTK's C frames.
#pragma once

#include <functional>

namespace varkello::ui {

// Runs handler; a failure it lets out goes to the application's HandleException.
void RunEventHandler(const std::function<void()>& handler) noexcept;

}  // namespace varkello::ui
