// Context menu items through "populate-popup", which text views and entries emit every time they
// build their menu anew.
#include "ui/components/context_menu.h"

#include <utility>

#include "ui/components/event_guard.h"

namespace varkello::ui {
namespace {

struct MenuItem {
  std::string caption;
  std::function<void()> onActivate;
};

void Populate(GtkWidget*, GtkMenu* menu, gpointer data) {
  const auto* item = static_cast<const MenuItem*>(data);
  GtkWidget* separator = gtk_separator_menu_item_new();
  GtkWidget* entry = gtk_menu_item_new_with_label(item->caption.c_str());
  // The menu has let go of the pointer and the keyboard before this runs, so a dialog may open.
  g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer command) {
                     RunEventHandler(static_cast<const MenuItem*>(command)->onActivate);
                   }),
                   data);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  gtk_widget_show(separator);
  gtk_widget_show(entry);
}

}  // namespace

void AddContextMenuItem(GtkWidget* widget, std::string caption, std::function<void()> onActivate) {
  g_signal_connect_data(
      widget, "populate-popup", G_CALLBACK(Populate),
      new MenuItem{std::move(caption), std::move(onActivate)},
      [](gpointer data, GClosure*) { delete static_cast<MenuItem*>(data); }, GConnectFlags(0));
}

}  // namespace varkello::ui
