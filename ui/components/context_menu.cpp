// Context menu items through "populate-popup", which text views and entries emit every time they
// build their menu anew.
#include "ui/components/context_menu.h"

#include <utility>

#include "ui/components/event_guard.h"
#include "ui/components/form.h"

namespace varkello::ui {
namespace {

// A menu over a form holds it open until it goes: a close asked meanwhile waits for the menu, and
// for what its chosen item shows.
void HoldFormOpenWhileShown(GtkWidget* widget, GtkMenu* menu) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  TForm* form = GTK_IS_WINDOW(top) ? TForm::Of(GTK_WINDOW(top)) : nullptr;
  if (form == nullptr) return;
  g_object_set_data_full(G_OBJECT(menu), "varkello-busy", new TForm::Busy(*form),
                         [](gpointer busy) { delete static_cast<TForm::Busy*>(busy); });
  // Deactivated before a chosen item's command runs; that command holds the form by itself.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_object_set_data(G_OBJECT(shell), "varkello-busy", nullptr);
                   }),
                   nullptr);
}

// The commands go above the toolkit's own items (Cut, Copy, Paste …), where they are seen first,
// with a separator between.
void Populate(GtkWidget* widget, GtkMenu* menu, gpointer data) {
  HoldFormOpenWhileShown(widget, menu);
  auto* commands = static_cast<const std::vector<MenuCommand>*>(data);
  gint at = 0;
  const auto add = [&](GtkWidget* item) {
    gtk_menu_shell_insert(GTK_MENU_SHELL(menu), item, at++);
    gtk_widget_show(item);
  };
  GSList* radioGroup = nullptr;  // owned by the group's items
  for (const MenuCommand& command : *commands) {
    if (!command.radio) radioGroup = nullptr;
    std::optional<std::string> caption = command.caption;
    if (command.offered) caption = command.offered();
    if (!caption) continue;
    if (caption->empty()) {
      add(gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* entry = nullptr;
    if (command.checked && command.radio) {
      entry = gtk_radio_menu_item_new_with_label(radioGroup, caption->c_str());
      radioGroup = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(entry));
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), command.checked());
    } else if (command.checked) {
      entry = gtk_check_menu_item_new_with_label(caption->c_str());
      // Set before "activate" is connected: setting it emits that signal.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), command.checked());
    } else {
      entry = gtk_menu_item_new_with_label(caption->c_str());
    }
    // The menu has let go of the pointer and the keyboard before this runs, so a dialog may open.
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer chosen) {
                       // A radio item chosen activates the one it replaces too, which has just
                       // been turned off: only the one turned on runs its command.
                       if (GTK_IS_RADIO_MENU_ITEM(item) &&
                           !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) {
                         return;
                       }
                       RunEventHandler(static_cast<const MenuCommand*>(chosen)->onActivate);
                     }),
                     const_cast<MenuCommand*>(&command));
    add(entry);
  }
  add(gtk_separator_menu_item_new());
}

}  // namespace

void AddContextMenuItems(GtkWidget* widget, std::vector<MenuCommand> commands) {
  g_signal_connect_data(
      widget, "populate-popup", G_CALLBACK(Populate),
      new std::vector<MenuCommand>(std::move(commands)),
      [](gpointer data, GClosure*) { delete static_cast<std::vector<MenuCommand>*>(data); },
      GConnectFlags(0));
}

}  // namespace varkello::ui
