// Commands of our own in the context menu that GTK shows for a text view or an entry.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varkello::ui {

// A command of a context menu. With `checked`, it is a check item that shows what checked() says
// when the menu opens, and onActivate, run when it is chosen, turns it over; with `radio` too, it
// is one of a group of radio items (the commands in a row that are radio items), and onActivate
// chooses it. Without a caption it
// is a separator. With `offered`, the menu asks each time it opens whether it offers the command
// and with which caption: nothing leaves it out, a text stands in for the caption.
struct MenuCommand {
  std::string caption = {};
  std::function<void()> onActivate = {};
  std::function<bool()> checked = {};
  std::function<std::optional<std::string>()> offered = {};
  bool radio = false;
};

// Adds commands at the end of widget's context menu, after one separator, each time the menu is
// shown (right click, the Menu key or Shift+F10); a command's onActivate runs when it is chosen.
void AddContextMenuItems(GtkWidget* widget, std::vector<MenuCommand> commands);

}  // namespace varkello::ui
