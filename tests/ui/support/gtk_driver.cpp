// The GTK side of the GUI tests. Message boxes run their own modal loop, so they are found and
// answered from a timer that runs inside that loop.
#include "tests/ui/support/gtk_driver.h"

#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <thread>

#include "tests/ui/support/x_windows.h"

namespace varkello::testing {

// Built at the first call, not at program start, because GDK's default display must already be
// open. Later calls share the one object.
XInput& Input() {
  static XInput input(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
  return input;
}

// The condition is tested before the deadline, so one that already holds returns true without
// handling any event, and one fulfilled by the last iteration still counts.
bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The tests' input is made on this same connection; flushing sends out requests still buffered
    // there, which would otherwise cause no events to wait for.
    gdk_flush();
    // A blocking iteration could sleep past the deadline when no event comes; hence the
    // non-blocking call and the short sleep when nothing was ready.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

// The X server handles the requests of one connection in order, and the input that XTest made
// before the next request; the events it sends one client come in the order they arose. So a
// property changed now on a window of the test's own comes back as an event after everything
// that input caused, and GTK dispatches its events in that order.
bool ProcessEventsSoFar() {
  static GtkWidget* const marker = [] {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_add_events(window, GDK_PROPERTY_CHANGE_MASK);
    // Realized but never shown: the marker gets an X window to carry the property, yet takes no
    // focus and covers nothing. The event mask is added first so that the window is created with
    // it.
    gtk_widget_realize(window);
    return window;
  }();
  static const GdkAtom kMarker = gdk_atom_intern_static_string("VARKELLO_TEST_MARKER");
  static int sent = 0;
  static int seen = 0;
  // Static, so that the handler is connected once; a second connection would count each change
  // twice and end a wait early.
  static const gulong handler =
      g_signal_connect(marker, "property-notify-event",
                       G_CALLBACK(+[](GtkWidget*, GdkEventProperty* event, gpointer) {
                         if (event->atom == kMarker) ++seen;
                         return gboolean{FALSE};
                       }),
                       nullptr);
  (void)handler;
  // The value may wrap, 256 becoming 0, since the server reports a change even when the bytes stay
  // the same. Only the number of changes counts.
  const guchar value = static_cast<guchar>(++sent);
  gdk_property_change(gtk_widget_get_window(marker), kMarker,
                      gdk_atom_intern_static_string("INTEGER"), 8, GDK_PROP_MODE_REPLACE, &value,
                      1);
  // The count is cumulative: if the third call timed out at seen = 2, the fourth waits for 4, so
  // the third's late event cannot end it.
  const int awaited = sent;
  return ProcessEventsUntil([awaited] { return seen >= awaited; });
}

void ShowAndFocus(GtkWindow* window) {
  gtk_widget_show_all(GTK_WIDGET(window));
  ProcessEventsUntil([window] { return gtk_widget_get_mapped(GTK_WIDGET(window)) == TRUE; });
  gtk_window_present(window);
  ProcessEventsUntil([window] { return gtk_window_has_toplevel_focus(window) == TRUE; });
}

// Needs a realized toplevel and a finished layout. An 80×30 button at (100, 50) in a window whose
// origin is (200, 100) gives (140, 65) within the window and (340, 165) on the screen.
GdkPoint ScreenCentreOf(GtkWidget* widget) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  gint x = 0;
  gint y = 0;
  gtk_widget_translate_coordinates(widget, toplevel, allocation.width / 2, allocation.height / 2,
                                   &x, &y);
  gint originX = 0;
  gint originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  return {originX + x, originY + y};
}

// A handler that runs a modal loop does so inside this call, so whatever answers its box must be
// set up beforehand.
void Click(GtkWidget* widget) {
  const GdkPoint centre = ScreenCentreOf(widget);
  Input().ClickAt(centre.x, centre.y);
  ProcessEventsSoFar();
}

// Only sends the request; the caller has to run the event loop for it to be handled.
void RequestClose(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  SendCloseRequest(GDK_WINDOW_XDISPLAY(gdkWindow), GDK_WINDOW_XID(gdkWindow));
}

Poller::Poller(std::function<bool()> poll)
    : poll_(std::move(poll)),
      source_(g_timeout_add(
          10,
          [](gpointer self) -> gboolean {
            auto* poller = static_cast<Poller*>(self);
            if (!poller->poll_()) return TRUE;
            // Returning FALSE removes the source, so its id is cleared first and the destructor
            // does not remove it again.
            poller->source_ = 0;
            return FALSE;
          },
          this)) {}

Poller::~Poller() {
  if (source_ != 0) g_source_remove(source_);
}

namespace {

// With several boxes mapped, the last in GTK's list is taken. Only the list is freed; the widgets
// stay GTK's.
GtkMessageDialog* FindMappedMessageDialog() {
  GtkMessageDialog* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* widget = GTK_WIDGET(item->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget)) {
      found = GTK_MESSAGE_DIALOG(widget);
    }
  }
  g_list_free(toplevels);
  return found;
}

std::vector<GtkWidget*> ButtonsLeftToRight(GtkDialog* dialog) {
  std::vector<GtkWidget*> buttons;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(dialog)));
  for (GList* item = children; item != nullptr; item = item->next) {
    buttons.push_back(GTK_WIDGET(item->data));
  }
  g_list_free(children);
  // Child order need not be the order on the screen, so the allocated x positions decide.
  std::sort(buttons.begin(), buttons.end(), [](GtkWidget* a, GtkWidget* b) {
    GtkAllocation left;
    GtkAllocation right;
    gtk_widget_get_allocation(a, &left);
    gtk_widget_get_allocation(b, &right);
    return left.x < right.x;
  });
  return buttons;
}

}  // namespace

DialogWatcher::DialogWatcher(std::string answer)
    : answer_(std::move(answer)), source_(g_timeout_add(20, &DialogWatcher::Poll, this)) {}

DialogWatcher::~DialogWatcher() {
  if (source_ != 0) g_source_remove(source_);
}

// Returning TRUE tries again in 20 ms. A watcher answers one box and then stops, so a following
// box needs another watcher.
gboolean DialogWatcher::Poll(gpointer data) {
  auto* self = static_cast<DialogWatcher*>(data);
  GtkMessageDialog* box = FindMappedMessageDialog();
  if (box == nullptr) return TRUE;
  // Answer only once the box can take input: it must hold the focus for a key to reach it.
  if (!gtk_window_has_toplevel_focus(GTK_WINDOW(box))) {
    gtk_window_present(GTK_WINDOW(box));
    return TRUE;
  }

  ShownDialog& shown = self->dialog_;
  shown.shown = true;
  const gchar* title = gtk_window_get_title(GTK_WINDOW(box));
  shown.title = title == nullptr ? "" : title;
  gchar* text = nullptr;
  // A gboolean, not a bool: g_object_get writes a whole gboolean through the pointer.
  gboolean markup = TRUE;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  g_object_get(box, "text", &text, "use-markup", &markup, "message-type", &type, nullptr);
  shown.text = text == nullptr ? "" : text;
  g_free(text);
  shown.usesMarkup = markup == TRUE;
  shown.type = type;
  shown.modal = gtk_window_get_modal(GTK_WINDOW(box)) == TRUE;
  shown.transientFor = gtk_window_get_transient_for(GTK_WINDOW(box));
  g_object_get(box, "window-position", &shown.position, nullptr);
  // Origin and size are those of the box's own window, without a border drawn by a window manager.
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(box)), &shown.frame.x, &shown.frame.y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(box), &allocation);
  shown.frame.width = allocation.width;
  shown.frame.height = allocation.height;

  GtkWidget* answerButton = nullptr;
  for (GtkWidget* button : ButtonsLeftToRight(GTK_DIALOG(box))) {
    const std::string label = gtk_button_get_label(GTK_BUTTON(button));
    shown.buttons.push_back(label);
    if (gtk_widget_has_default(button)) shown.defaultButton = label;
    // Compared with the raw label, so a stock button matches by its id, such as "gtk-ok", whatever
    // the language.
    if (label == self->answer_) answerButton = button;
  }

  if (answerButton != nullptr) {
    const GdkPoint centre = ScreenCentreOf(answerButton);
    Input().ClickAt(centre.x, centre.y);
  } else {
    // Also reached when a non-empty answer matches no button; the recorded labels then show what
    // was on offer.
    const GdkPoint centre = ScreenCentreOf(GTK_WIDGET(box));
    Input().MoveTo(centre.x, centre.y);
    Input().PressKey(XK_Escape);
  }
  self->source_ = 0;
  return FALSE;
}

}  // namespace varkello::testing
