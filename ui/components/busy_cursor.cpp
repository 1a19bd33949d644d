// Busy cursor. Setting it on the top-level window alone would not show over the text area and
// the edits: their own windows carry the text cursor, so every window of the form gets the watch.
#include "ui/components/busy_cursor.h"

namespace varkello::ui {
namespace {

void CollectWindows(GdkWindow* window, std::vector<std::pair<GdkWindow*, GdkCursor*>>& windows) {
  GdkCursor* cursor = gdk_window_get_cursor(window);
  if (cursor != nullptr) gdk_cursor_ref(cursor);
  windows.emplace_back(GDK_WINDOW(g_object_ref(window)), cursor);
  GList* children = gdk_window_get_children(window);
  for (GList* child = children; child != nullptr; child = child->next) {
    CollectWindows(GDK_WINDOW(child->data), windows);
  }
  g_list_free(children);
}

}  // namespace

BusyCursor::BusyCursor(GtkWindow* window) {
  GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(window));
  if (top == nullptr) return;
  CollectWindows(top, previous_);
  watch_ = gdk_cursor_new_for_display(gdk_window_get_display(top), GDK_WATCH);
  for (const auto& [part, cursor] : previous_) gdk_window_set_cursor(part, watch_);
  gdk_flush();
}

BusyCursor::~BusyCursor() {
  if (previous_.empty()) return;
  for (const auto& [part, cursor] : previous_) {
    if (gdk_window_get_cursor(part) == watch_) gdk_window_set_cursor(part, cursor);
    if (cursor != nullptr) gdk_cursor_unref(cursor);
    g_object_unref(part);
  }
  gdk_cursor_unref(watch_);
  gdk_flush();
}

}  // namespace varkello::ui
