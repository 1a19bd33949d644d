// The busy cursor over a window while it cannot answer: a job, or a long layout.
#pragma once

#include <gtk/gtk.h>

#include <utility>
#include <vector>

namespace varkello::ui {

// Shows the watch cursor over window, its controls included, from construction to destruction,
// then gives every part of it its own cursor back, unless the part has set another one meanwhile
// (the text area sets its text cursor when the mouse moves after typing hid it). The cursor is
// flushed to the X server at once, so that it shows before the long work that follows begins.
class BusyCursor {
 public:
  explicit BusyCursor(GtkWindow* window);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  // Each X window of the form with the cursor it had (or null for its parent's); both referenced.
  std::vector<std::pair<GdkWindow*, GdkCursor*>> previous_;
  GdkCursor* watch_ = nullptr;
};

}  // namespace varkello::ui
