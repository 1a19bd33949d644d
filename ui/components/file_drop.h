// Files dropped onto a control from a file manager.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

// Files in the order a drop or a chooser gives them.
using FileList = std::vector<GObjectPtr<GFile>>;

// The answer a drop's source waits for: whether the files were taken. It may be given long after
// the drop, once they are read; one never given is given as "not taken" when the last copy goes,
// so a source never waits for ever. A reply made without a drop (files from a chooser or the
// command line) answers nobody.
class DropReply {
 public:
  DropReply() = default;
  DropReply(GdkDragContext* context, guint time);
  // Tells the source; later calls do nothing.
  void operator()(bool taken) const;

 private:
  struct Pending;
  std::shared_ptr<Pending> pending_;
};

// What a control does with dropped files: the files, the drop point in widget coordinates, and
// the reply to give once it knows whether it took them.
using FileDropHandler = std::function<void(FileList, int x, int y, DropReply)>;

// Makes widget take a drop's address list (text/uri-list) in preference to the text form of the
// same addresses that file managers offer beside it. handler runs from the event loop once the
// toolkit's drop handling is over, so it may do anything an event handler may. Drops of text go
// on to the widget as before. A text view that takes no text (not editable) still takes files.
void AcceptFileDrops(GtkWidget* widget, FileDropHandler handler);

}  // namespace varkello::ui
