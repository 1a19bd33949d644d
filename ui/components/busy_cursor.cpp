// Busy cursor for long jobs.
#include "ui/components/busy_cursor.h"

namespace varkello::ui {

BusyCursor::BusyCursor(GtkWindow* window) : window_(gtk_widget_get_window(GTK_WIDGET(window))) {
  if (window_ == nullptr) return;
  GdkCursor* watch = gdk_cursor_new_for_display(gdk_window_get_display(window_), GDK_WATCH);
  gdk_window_set_cursor(window_, watch);
  gdk_cursor_unref(watch);
  gdk_flush();
}

BusyCursor::~BusyCursor() {
  if (window_ == nullptr) return;
  gdk_window_set_cursor(window_, nullptr);
  gdk_flush();
}

}  // namespace varkello::ui
