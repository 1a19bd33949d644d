// File drops. The address list is put first in the widget's own target list, which decides what
// the widget asks a drop source for; the text targets it had stay behind it for text drops.
#include "ui/components/file_drop.h"

#include <memory>
#include <utility>

#include "ui/components/event_guard.h"
#include "ui/components/interface_thread.h"

namespace varkello::ui {
namespace {

GdkAtom UriList() { return gdk_atom_intern_static_string("text/uri-list"); }

void PutUriListFirst(GtkWidget* widget) {
  GtkTargetList* own = gtk_drag_dest_get_target_list(widget);
  gint count = 0;
  GtkTargetEntry* entries = own ? gtk_target_table_new_from_list(own, &count) : nullptr;
  const bool first = count > 0 && g_strcmp0(entries[0].target, "text/uri-list") == 0;
  if (!first) {
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    for (gint i = 0; i < count; ++i) {
      if (g_strcmp0(entries[i].target, "text/uri-list") != 0) {
        gtk_target_list_add(targets, gdk_atom_intern(entries[i].target, FALSE), entries[i].flags,
                            entries[i].info);
      }
    }
    gtk_drag_dest_set_target_list(widget, targets);
    gtk_target_list_unref(targets);
  }
  if (entries != nullptr) gtk_target_table_free(entries, count);
}

// While a message box or a job has the window's input (a grab on another widget), a drop is input
// the window does not take either: the drag is answered with no action, so nothing is dropped.
bool InputGoesElsewhere(GtkWidget* widget) {
  GtkWidget* grab = gtk_grab_get_current();
  return grab != nullptr && grab != widget && !gtk_widget_is_ancestor(widget, grab);
}

// A text view that is not editable (a file waiting in it, say).
bool TakesNoText(GtkWidget* widget) {
  return GTK_IS_TEXT_VIEW(widget) && !gtk_text_view_get_editable(GTK_TEXT_VIEW(widget));
}

bool OffersFiles(GtkWidget* widget, GdkDragContext* context) {
  return gtk_drag_dest_find_target(widget, context, nullptr) == UriList();
}

// Every motion of a drag over the widget, before the widget's own handler picks the target. The
// order is made right again each time: a text view rebuilds its target list, its own targets
// first, when its buffer's formats change.
gboolean Moved(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (InputGoesElsewhere(widget)) {
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  PutUriListFirst(widget);
  if (!TakesNoText(widget) || !OffersFiles(widget, context)) return FALSE;
  // A text view that takes no text refuses every drop of its own: files are taken all the same.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// The drop itself, where the widget would refuse it: the address list is asked for, and comes to
// Received.
gboolean Dropped(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (InputGoesElsewhere(widget) || !TakesNoText(widget) || !OffersFiles(widget, context)) {
    return FALSE;
  }
  gtk_drag_get_data(widget, context, UriList(), time);
  return TRUE;
}

// The drop as it arrived, handed from the toolkit's drop handling to the event loop.
struct ArrivedDrop {
  FileDropHandler handler;
  FileList files;
  int x;
  int y;
  DropReply reply;
};

void Received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
              GtkSelectionData* selection, guint, guint time, gpointer data) {
  if (gtk_selection_data_get_target(selection) != UriList()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  DropReply reply(context, time);
  FileList files;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      files.push_back(GObjectPtr<GFile>::Adopt(g_file_new_for_uri(*uri)));
    }
    g_strfreev(uris);
  }
  if (files.empty()) return;  // the reply goes out as "not taken"
  auto arrived = std::make_shared<ArrivedDrop>(ArrivedDrop{
      *static_cast<const FileDropHandler*>(data), std::move(files), x, y, std::move(reply)});
  PostToInterfaceThread(
      [arrived] {
        arrived->handler(std::move(arrived->files), arrived->x, arrived->y, arrived->reply);
      },
      G_PRIORITY_HIGH_IDLE);
}

}  // namespace

struct DropReply::Pending {
  Pending(GdkDragContext* dropped, guint at)
      : context(GObjectPtr<GdkDragContext>::Ref(dropped)), time(at) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  GObjectPtr<GdkDragContext> context;
  guint time;
  bool answered = false;

  void Answer(bool taken) {
    if (answered) return;
    answered = true;
    gtk_drag_finish(context.Get(), taken, FALSE, time);
  }
  ~Pending() { Answer(false); }
};

DropReply::DropReply(GdkDragContext* context, guint time)
    : pending_(std::make_shared<Pending>(context, time)) {}

void DropReply::operator()(bool taken) const {
  if (pending_) pending_->Answer(taken);
}

void AcceptFileDrops(GtkWidget* widget, FileDropHandler handler) {
  PutUriListFirst(widget);
  g_signal_connect(widget, "drag-motion", G_CALLBACK(Moved), nullptr);
  g_signal_connect(widget, "drag-drop", G_CALLBACK(Dropped), nullptr);
  g_signal_connect_data(
      widget, "drag-data-received", G_CALLBACK(Received), new FileDropHandler(std::move(handler)),
      [](gpointer data, GClosure*) { delete static_cast<FileDropHandler*>(data); },
      GConnectFlags(0));
}

}  // namespace varkello::ui
