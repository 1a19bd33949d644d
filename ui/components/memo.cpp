// A GtkTextView in a GtkScrolledWindow. Tab is not taken into the text: it moves the focus on.
//
// Word wrapping lays out a paragraph with no place to break in time that grows with the square
// of its length (a pasted one-line list of 200 KB froze the window for most of a minute). A
// paragraph holding such a long run is therefore wrapped at any character instead; text with
// ordinary words keeps word wrapping and looks as before.
#include "ui/components/memo.h"

#include <glib.h>

#include "ui/components/event_guard.h"

namespace varkello::ui {
namespace {

// Longer than any word, far shorter than what layout becomes slow at.
constexpr std::size_t kLongestWrappedRun = 1000;

bool HasLongRunWithoutSpace(std::string_view text) {
  std::size_t run = 0;
  for (char byte : text) {
    run = (byte == ' ' || byte == '\t') ? 0 : run + 1;
    if (run > kLongestWrappedRun) return true;
  }
  return false;
}

}  // namespace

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

  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  anyCharWrap_ =
      gtk_text_buffer_create_tag(buffer, "wrap-any-character", "wrap-mode", GTK_WRAP_CHAR, nullptr);
  g_signal_connect_swapped(
      buffer, "insert-text",
      G_CALLBACK(+[](TMemo* self, GtkTextIter* location, gchar*, gint, GtkTextBuffer*) {
        self->insertStartOffset_ = gtk_text_iter_get_offset(location);
      }),
      this);
  g_signal_connect_data(
      buffer, "insert-text",
      G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* location, gchar*, gint, TMemo* self) {
        self->WrapLongRunsAtAnyCharacter(self->insertStartOffset_,
                                         gtk_text_iter_get_offset(location));
      }),
      this, nullptr, GConnectFlags(G_CONNECT_AFTER));
  SetText(text);
  g_signal_connect_swapped(
      buffer, "changed",
      G_CALLBACK(+[](TMemo* self, GtkTextBuffer*) { RunEventHandler(self->OnChange); }), this);
}

// Looks at the paragraphs an insertion touched; one already wrapped at any character is skipped,
// so typing into a long paragraph costs nothing extra.
void TMemo::WrapLongRunsAtAnyCharacter(int fromOffset, int toOffset) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  GtkTextIter line;
  GtkTextIter last;
  gtk_text_buffer_get_iter_at_offset(buffer, &line, fromOffset);
  gtk_text_buffer_get_iter_at_offset(buffer, &last, toOffset);
  gtk_text_iter_set_line_offset(&line, 0);
  do {
    GtkTextIter end = line;
    if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
    if (!gtk_text_iter_has_tag(&line, anyCharWrap_) &&
        gtk_text_iter_get_chars_in_line(&line) > static_cast<gint>(kLongestWrappedRun)) {
      const GText paragraph(gtk_text_buffer_get_text(buffer, &line, &end, TRUE));
      if (HasLongRunWithoutSpace(paragraph.View())) {
        gtk_text_buffer_apply_tag(buffer, anyCharWrap_, &line, &end);
      }
    }
  } while (gtk_text_iter_forward_line(&line) && gtk_text_iter_compare(&line, &last) <= 0);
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
