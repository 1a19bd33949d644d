// A modal box of settings over a window: labelled fields in rows, with OK and Cancel.
#pragma once

#include <gtk/gtk.h>

#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

// The box is built row by row, then run until it is answered; it is destroyed with this object.
class SettingsBox {
 public:
  SettingsBox(GtkWindow* parent, const char* title, int rows);
  ~SettingsBox();
  SettingsBox(const SettingsBox&) = delete;
  SettingsBox& operator=(const SettingsBox&) = delete;

  // A field in the next row behind its label; Alt and the label's underlined letter move to it,
  // and a screen reader announces the label's text as its name.
  void AddLabelled(GtkWidget* field, const char* caption);
  // A widget in the next row: across it, or under the fields only.
  void AddRow(GtkWidget* widget, bool underFields = false);
  // Shows the box and waits until it is answered: true for OK (or Enter in a field that activates
  // the default), false when it is cancelled or closed.
  bool Run();
  GtkWindow* Window() const { return GTK_WINDOW(box_); }

 private:
  GtkWidget* box_;
  GObjectPtr<GtkWidget> owner_;
  GtkWidget* table_;
  int row_ = 0;
};

}  // namespace varkello::ui
