// The close protocol of a form: a close asked while something holds the form open (a job, a box,
// a handler that has not returned) waits until it lets go, and running work is asked to stop.
#include "ui/components/form.h"

#include <gdk/gdkx.h>

#include "ui/components/interface_thread.h"

namespace varkello::ui {

GdkFilterReturn TForm::KeepCloseRequests(GdkXEvent* native, GdkEvent*, gpointer form) {
  const XEvent* event = static_cast<const XEvent*>(native);
  if (event->type != ClientMessage) return GDK_FILTER_CONTINUE;
  GdkDisplay* display = gdk_x11_lookup_xdisplay(event->xclient.display);
  const bool closeRequest = event->xclient.message_type ==
                                gdk_x11_get_xatom_by_name_for_display(display, "WM_PROTOCOLS") &&
                            static_cast<Atom>(event->xclient.data.l[0]) ==
                                gdk_x11_get_xatom_by_name_for_display(display, "WM_DELETE_WINDOW");
  auto* self = static_cast<TForm*>(form);
  GtkWidget* grab = gtk_grab_get_current();
  if (!closeRequest || grab == nullptr ||
      gtk_widget_get_toplevel(grab) == GTK_WIDGET(self->Window())) {
    return GDK_FILTER_CONTINUE;
  }
  self->AskToClose();
  return GDK_FILTER_REMOVE;
}

TForm::Busy::Busy(TForm& form) : form_(form) { ++form_.busy_; }

TForm::Busy::~Busy() {
  if (--form_.busy_ == 0 && form_.closeAsked_) form_.CloseOnceIdle();
}

void TForm::AskToClose() {
  closeAsked_ = true;
  if (stopWork_) stopWork_();
  CloseOnceIdle();
}

// From the event loop, not from the handler that let go last: what called it may still go on
// (a box answered returns into the handler that showed it).
void TForm::CloseOnceIdle() {
  if (closeCheck_ != 0) return;
  closeCheck_ = PostToInterfaceThread([this] {
    closeCheck_ = 0;
    if (busy_ == 0) Close();
  });
}

void TForm::Close() {
  if (!destroyed_) gtk_widget_destroy(window_.Get());
}

}  // namespace varkello::ui
