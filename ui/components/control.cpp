// What every control has beyond its kind.
#include "ui/components/control.h"

namespace varkello::ui {

void TControl::SetHint(std::string_view hint) {
  const std::string text(hint);
  // Plain text, never mark-up: a path may hold '<' or '&'.
  gtk_widget_set_tooltip_text(ContentWidget(), text.empty() ? nullptr : text.c_str());
  atk_object_set_description(gtk_widget_get_accessible(ContentWidget()), text.c_str());
}

}  // namespace varkello::ui
