// Driving the running GTK program from a test: event processing, real clicks on widgets, and
// reading back the message boxes it opens.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/support/x_input.h"

namespace varkello::testing {

// XTest input on GTK's own X connection.
XInput& Input();

// Runs the GTK event loop until condition holds or timeout passes; gives back the condition.
bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs the GTK event loop until every event that the X server had caused by now, the test's
// input included, has been handled; false when that did not happen in time. What a key press
// should not have done can then be checked: it has had its chance.
bool ProcessEventsSoFar();

// Shows window and waits until it is mapped and has the X input focus.
void ShowAndFocus(GtkWindow* window);

// The centre of widget on the screen, in root window coordinates.
GdkPoint ScreenCentreOf(GtkWidget* widget);
// Clicks widget with the real pointer and processes events until the click has been handled.
void Click(GtkWidget* widget);
// Asks window to close, as the close button of a window manager's frame does.
void RequestClose(GtkWindow* window);

// Calls poll from the event loop every few milliseconds until it returns true. Runs inside the
// modal loops of dialogs too, and while a job runs.
class Poller {
 public:
  explicit Poller(std::function<bool()> poll);
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

 private:
  std::function<bool()> poll_;
  guint source_ = 0;
};

// What a message box showed.
struct ShownDialog {
  bool shown = false;
  std::string title;
  std::string text;
  bool usesMarkup = true;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  std::vector<std::string> buttons;  // labels from left to right (stock ids for stock buttons)
  std::string defaultButton;
  bool modal = false;
  GtkWindow* transientFor = nullptr;
  GtkWindowPosition position = GTK_WIN_POS_NONE;
  GdkRectangle frame{};  // where the box lies on the screen
};

// Watches for the next message box to open, records what it shows and answers it with real
// input: a click on the button labelled answer, or the Escape key when answer is empty.
class DialogWatcher {
 public:
  explicit DialogWatcher(std::string answer);
  ~DialogWatcher();
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

  const ShownDialog& Dialog() const { return dialog_; }

 private:
  static gboolean Poll(gpointer self);
  std::string answer_;
  ShownDialog dialog_;
  guint source_ = 0;
};

}  // namespace varkello::testing
