// One trampoline from GLib's idle sources to a C++ function, for every part of the layer.
#include "ui/components/interface_thread.h"

#include <memory>
#include <utility>

#include "ui/components/event_guard.h"

namespace varkello::ui {

guint PostToInterfaceThread(std::function<void()> work, gint priority) {
  using Work = std::function<void()>;
  return g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        RunEventHandler(*static_cast<const Work*>(data));
        return FALSE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace varkello::ui
