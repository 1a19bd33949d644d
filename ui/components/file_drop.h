// Files dropped onto a control from a file manager.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

// Files in the order a drop or a chooser gives them.
using FileList = std::vector<GObjectPtr<GFile>>;

// Makes widget take a drop's address list (text/uri-list) in preference to the text form of the
// same addresses that file managers offer beside it. handler gets the files and the drop point in
// widget coordinates, from the event loop once the drop itself has been answered, so that the
// source is not kept waiting by what the handler does (a box it shows). Drops of text go on to the
// widget as before.
void AcceptFileDrops(GtkWidget* widget, std::function<void(FileList, int x, int y)> handler);

// Files as GIO functions take them; the list keeps owning them.
std::vector<GFile*> Borrowed(const FileList& files);

}  // namespace varkello::ui
