// File drops. The address list is put first in the widget's own target list, which decides what
// the widget asks a drop source for; the text targets it had stay behind it for text drops.
#include "ui/components/file_drop.h"

#include <utility>

#include "ui/components/event_guard.h"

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

// Every motion of a drag over the widget, before the widget's own handler picks the target. The
// order is made right again each time: a text view rebuilds its target list, its own targets
// first, when its buffer's formats change.
gboolean Moved(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (InputGoesElsewhere(widget)) {
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  PutUriListFirst(widget);
  return FALSE;
}

void Received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
              GtkSelectionData* selection, guint, guint time, gpointer data) {
  if (gtk_selection_data_get_target(selection) != UriList()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const auto& handler = *static_cast<const std::function<bool(FileList, int, int)>*>(data);
  FileList files;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      files.push_back(GObjectPtr<GFile>::Adopt(g_file_new_for_uri(*uri)));
    }
    g_strfreev(uris);
  }
  bool taken = false;
  if (!files.empty()) RunEventHandler([&] { taken = handler(std::move(files), x, y); });
  gtk_drag_finish(context, taken, FALSE, time);
}

}  // namespace

void AcceptFileDrops(GtkWidget* widget, std::function<bool(FileList, int, int)> handler) {
  PutUriListFirst(widget);
  g_signal_connect(widget, "drag-motion", G_CALLBACK(Moved), nullptr);
  g_signal_connect_data(
      widget, "drag-data-received", G_CALLBACK(Received),
      new std::function<bool(FileList, int, int)>(std::move(handler)),
      [](gpointer data, GClosure*) {
        delete static_cast<std::function<bool(FileList, int, int)>*>(data);
      },
      GConnectFlags(0));
}

}  // namespace varkello::ui
