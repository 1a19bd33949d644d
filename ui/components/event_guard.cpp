// Exceptions stop here: GTK calls our handlers from C, which cannot be unwound through.
#include "ui/components/event_guard.h"

#include <exception>

#include "ui/components/application.h"

namespace varkello::ui {

void RunEventHandler(const std::function<void()>& handler) noexcept {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& failure) {
    Application().HandleException(failure.what());
  } catch (...) {
    Application().HandleException("Unknown exception");
  }
}

}  // namespace varkello::ui
