// Commands of our own in the context menu that GTK shows for a text view or an entry.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace varkello::ui {

struct MenuCommand {
  std::string caption;
  std::function<void()> onActivate;
};

// Adds commands at the end of widget's context menu, after one separator, each time the menu is
// shown (right click, the Menu key or Shift+F10); a command's onActivate runs when it is chosen.
void AddContextMenuItems(GtkWidget* widget, std::vector<MenuCommand> commands);

}  // namespace varkello::ui
