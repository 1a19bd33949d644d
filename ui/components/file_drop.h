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
// widget coordinates and says whether it took them; the drop is answered after it, so the source
// learns the outcome only once the files are in. handler runs inside the toolkit's drop handling
// and must not run a loop of its own (a modal dialog run to its answer). Drops of text go on to
// the widget as before.
void AcceptFileDrops(GtkWidget* widget, std::function<bool(FileList, int x, int y)> handler);

}  // namespace varkello::ui
