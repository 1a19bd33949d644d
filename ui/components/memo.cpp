// A GtkTextView in a GtkScrolledWindow. Tab is not taken into the text: it moves the focus on.
//
// Word wrapping lays out a paragraph with no place to break in time that grows with the square
// of its length (a pasted one-line list of 200 KB froze the window for most of a minute). A
// paragraph holding such a long run is therefore wrapped at any character instead; text with
// ordinary words keeps word wrapping and looks as before.
#include "ui/components/memo.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "ui/components/event_guard.h"
#include "ui/components/interface_thread.h"

namespace varkello::ui {
namespace {

// Longer than any word, far shorter than what layout becomes slow at.
constexpr std::size_t kLongestWrappedRun = 1000;

// The view lays out a whole paragraph again at every change to it: from about this length on that
// takes 0.2 s or more here (bench/memo_bench), long enough to look like a hang without the busy
// cursor.
constexpr int kSlowLayoutCharacters = 50'000;

// Inserting this much at once (a file) takes long enough to need the busy cursor, however short
// its lines are: the buffer indexes every line, and the view lays all of them out.
constexpr std::size_t kSlowInsertionBytes = std::size_t{1} << 20;

// Below every priority the view lays out and draws at: runs once it has done all of that.
constexpr gint kAfterLayoutPriority = G_PRIORITY_LOW;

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
        self->ShowBusyWhileLayingOut(self->WrapLongRunsAtAnyCharacter(
            self->insertStartOffset_, gtk_text_iter_get_offset(location)));
      }),
      this, nullptr, GConnectFlags(G_CONNECT_AFTER));
  g_signal_connect_data(
      buffer, "delete-range",
      G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* start, GtkTextIter*, TMemo* self) {
        self->ShowBusyWhileLayingOut(gtk_text_iter_get_chars_in_line(start));
      }),
      this, nullptr, GConnectFlags(G_CONNECT_AFTER));
  SetText(text);
  g_signal_connect_swapped(
      buffer, "changed",
      G_CALLBACK(+[](TMemo* self, GtkTextBuffer*) { RunEventHandler(self->OnChange); }), this);
}

TMemo::~TMemo() {
  if (layoutDone_ != 0) g_source_remove(layoutDone_);
}

// The cursor is set and flushed now, before the view starts the layout, which may block the event
// loop for seconds; it goes when the view is idle again.
void TMemo::ShowBusyWhileLayingOut(int paragraphLength) {
  if (paragraphLength >= kSlowLayoutCharacters) ShowBusyUntilLaidOut();
}

void TMemo::ShowBusyUntilLaidOut() {
  if (layingOut_) return;
  GtkWidget* top = gtk_widget_get_toplevel(view_);
  if (!GTK_IS_WINDOW(top) || !gtk_widget_get_realized(top)) return;
  layingOut_.emplace(GTK_WINDOW(top));
  layoutDone_ = PostToInterfaceThread(
      [this] {
        layingOut_.reset();
        layoutDone_ = 0;
      },
      kAfterLayoutPriority);
}

// Looks at the paragraphs an insertion touched; one already wrapped at any character is skipped,
// so typing into a long paragraph costs nothing extra.
int TMemo::WrapLongRunsAtAnyCharacter(int fromOffset, int toOffset) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  GtkTextIter line;
  GtkTextIter last;
  gtk_text_buffer_get_iter_at_offset(buffer, &line, fromOffset);
  gtk_text_buffer_get_iter_at_offset(buffer, &last, toOffset);
  gtk_text_iter_set_line_offset(&line, 0);
  int longest = 0;
  do {
    GtkTextIter end = line;
    if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
    const gint length = gtk_text_iter_get_chars_in_line(&line);
    longest = std::max(longest, length);
    if (!gtk_text_iter_has_tag(&line, anyCharWrap_) &&
        length > static_cast<gint>(kLongestWrappedRun)) {
      const GText paragraph(gtk_text_buffer_get_text(buffer, &line, &end, TRUE));
      if (HasLongRunWithoutSpace(paragraph.View())) {
        gtk_text_buffer_apply_tag(buffer, anyCharWrap_, &line, &end);
      }
    }
  } while (gtk_text_iter_forward_line(&line) && gtk_text_iter_compare(&line, &last) <= 0);
  return longest;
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

void TMemo::SetReadOnly(bool readOnly) {
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view_), readOnly ? FALSE : TRUE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view_), readOnly ? FALSE : TRUE);
}

int TMemo::CursorOffset() const {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  GtkTextIter cursor;
  gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
  return gtk_text_iter_get_offset(&cursor);
}

void TMemo::InsertText(int offset, std::string_view text) {
  if (text.size() >= kSlowInsertionBytes) ShowBusyUntilLaidOut();
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(buffer, &at, offset);
  gtk_text_buffer_insert(buffer, &at, text.data(), static_cast<gint>(text.size()));
  gtk_text_buffer_place_cursor(buffer, &at);  // at now stands after the inserted text
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), gtk_text_buffer_get_insert(buffer));
}

// The character the pointer is over, as the view itself finds the drop point while dragging.
int TMemo::OffsetAt(int x, int y) const {
  gint bufferX = 0;
  gint bufferY = 0;
  gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(view_), GTK_TEXT_WINDOW_WIDGET, x, y,
                                        &bufferX, &bufferY);
  GtkTextIter at;
  gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(view_), &at, bufferX, bufferY);
  return gtk_text_iter_get_offset(&at);
}

void TMemo::AcceptFiles(std::function<void(FileList, int offset, DropReply)> handler) {
  AcceptFileDrops(
      view_, [this, handler = std::move(handler)](FileList files, int x, int y, DropReply reply) {
        handler(std::move(files), OffsetAt(x, y), std::move(reply));
      });
}

}  // namespace varkello::ui
