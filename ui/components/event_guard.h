// The one place where a C++ exception raised by an event handler is stopped before it could
// unwind through GTK's C frames.
#pragma once

#include <functional>

namespace varkello::ui {

// Runs handler; a failure it lets out goes to the application's HandleException.
void RunEventHandler(const std::function<void()>& handler) noexcept;

// Whether an event handler is running now (the loop of a box it shows included).
bool InEventHandler() noexcept;

}  // namespace varkello::ui
