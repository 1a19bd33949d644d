// A GtkButton with a plain caption; it never becomes a default button.
#include "ui/components/button.h"

#include <string>

#include "ui/components/event_guard.h"

namespace varkello::ui {

TButton::TButton(std::string_view name, std::string_view caption) : TControl(name) {
  SetWidget(gtk_button_new_with_label(std::string(caption).c_str()));
  g_signal_connect_swapped(
      Widget(), "clicked",
      G_CALLBACK(+[](TButton* self, GtkButton*) { RunEventHandler(self->OnClick); }), this);
}

GText TButton::Text() const { return GText(g_strdup(gtk_button_get_label(GTK_BUTTON(Widget())))); }

void TButton::SetText(std::string_view text) {
  gtk_button_set_label(GTK_BUTTON(Widget()), std::string(text).c_str());
}

}  // namespace varkello::ui
