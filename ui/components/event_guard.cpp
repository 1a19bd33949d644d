// Exceptions stop here: GTK calls our handlers from C, which cannot be unwound through.
#include "ui/components/event_guard.h"

#include <exception>

#include "ui/components/application.h"

namespace varkello::ui {

namespace {
int depth = 0;  // handlers run inside the loops of boxes and choosers other handlers show
}  // namespace

void RunEventHandler(const std::function<void()>& handler) noexcept {
  if (!handler) return;
  ++depth;
  try {
    handler();
  } catch (const std::exception& failure) {
    Application().HandleException(failure.what());
  } catch (...) {
    Application().HandleException("Unknown exception");
  }
  if (--depth == 0) Application().EventHandled();
}

bool InEventHandler() noexcept { return depth > 0; }

}  // namespace varkello::ui
