// A GtkLabel inside an invisible click box, since a bare label has no window to receive clicks.
// A click is a press and a release of the first button, the release inside the label, or the
// "click" action of an assistive tool.
#include "ui/components/label.h"

#include <string>

#include "ui/components/click_box.h"
#include "ui/components/event_guard.h"

namespace varkello::ui {
namespace {

bool IsInside(GtkWidget* widget, const GdkEventButton* event) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return event->x >= 0 && event->y >= 0 && event->x < allocation.width &&
         event->y < allocation.height;
}

}  // namespace

TLabel::TLabel(std::string_view name, std::string_view caption, bool clickable)
    : TControl(name), clickable_(clickable) {
  GtkWidget* box = clickable ? NewClickBox() : gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  label_ = gtk_label_new(nullptr);
  gtk_misc_set_alignment(GTK_MISC(label_), 0.0F, 0.0F);
  gtk_misc_set_padding(GTK_MISC(label_), 0, 0);
  gtk_container_add(GTK_CONTAINER(box), label_);
  SetWidget(box);
  SetText(caption);

  g_signal_connect_swapped(box, "button-press-event",
                           G_CALLBACK(+[](TLabel* self, GdkEventButton* event, GtkWidget*) {
                             if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
                               self->pressed_ = true;
                             }
                             return gboolean{FALSE};
                           }),
                           this);
  g_signal_connect_swapped(box, "button-release-event",
                           G_CALLBACK(+[](TLabel* self, GdkEventButton* event, GtkWidget*) {
                             const bool clicked = self->pressed_ && event->button == 1 &&
                                                  IsInside(self->Widget(), event);
                             if (event->button == 1) self->pressed_ = false;
                             if (clicked && self->clickable_) {
                               g_signal_emit_by_name(self->Widget(), "clicked");
                             }
                             return gboolean{FALSE};
                           }),
                           this);
  if (clickable) {
    g_signal_connect_swapped(
        box, "clicked",
        G_CALLBACK(+[](TLabel* self, GtkWidget*) { RunEventHandler(self->OnClick); }), this);
  }
}

GText TLabel::Text() const { return GText(g_strdup(gtk_label_get_text(GTK_LABEL(label_)))); }

// The caption is plain text: set without mark-up and without mnemonics.
void TLabel::SetText(std::string_view text) {
  const std::string caption(text);
  gtk_label_set_text(GTK_LABEL(label_), caption.c_str());
  // The box is what assistive tools act on; it goes by the caption too.
  if (clickable_) atk_object_set_name(gtk_widget_get_accessible(Widget()), caption.c_str());
}

}  // namespace varkello::ui
