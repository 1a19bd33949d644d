// Work handed to the interface thread: GTK is touched from there only.
#pragma once

#include <glib.h>

#include <functional>

namespace varkello::ui {

// Runs work once from the event loop, as an event handler (a failure it lets out goes to the
// error dialog), at the given priority among the loop's other sources. Safe to call from any
// thread. Gives back the source's id, for g_source_remove while it has not run yet.
guint PostToInterfaceThread(std::function<void()> work, gint priority = G_PRIORITY_DEFAULT_IDLE);

}  // namespace varkello::ui
