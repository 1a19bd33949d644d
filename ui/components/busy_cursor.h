// The busy cursor over a window while a job runs.
#pragma once

#include <gtk/gtk.h>

namespace varkello::ui {

// Shows the watch cursor over window from construction to destruction. The cursor is flushed
// to the X server at once, so that it shows before the job's first event is handled.
class BusyCursor {
 public:
  explicit BusyCursor(GtkWindow* window);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  GdkWindow* window_;
};

}  // namespace varkello::ui
