// A GtkTextView in a GtkScrolledWindow. Tab is not taken into the text: it moves the focus on.
#include "ui/components/memo.h"

namespace varkello::ui {

TMemo::TMemo(std::string_view name, std::string_view text) : TControl(name) {
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  view_ = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view_), GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view_), FALSE);
  gtk_container_add(GTK_CONTAINER(scroller), view_);
  SetWidget(scroller);
  SetText(text);
}

GText TMemo::Text() const {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  return GText(gtk_text_buffer_get_text(buffer, &start, &end, TRUE));
}

void TMemo::SetText(std::string_view text) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  gtk_text_buffer_set_text(buffer, text.data(), static_cast<gint>(text.size()));
}

}  // namespace varkello::ui
