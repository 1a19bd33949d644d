// Commands of our own in the context menu that GTK shows for a text view or an entry.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace varkello::ui {

// Adds caption at the end of widget's context menu, after a separator, each time the menu is
// shown (right click, the Menu key or Shift+F10); onActivate runs when it is chosen.
void AddContextMenuItem(GtkWidget* widget, std::string caption, std::function<void()> onActivate);

}  // namespace varkello::ui
