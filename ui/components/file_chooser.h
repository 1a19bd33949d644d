// Modal file choosers, kept above the main window.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "ui/components/file_drop.h"
#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

struct ChooserTexts {
  std::string_view title, cancel, accept;
};

// The files the user picks to open (several may be), in the order the chooser gives them; none
// when the chooser is cancelled or closed.
FileList ChooseFilesToOpen(GtkWindow* parent, ChooserTexts texts);

// The folder the user picks, starting in startFolder when that is an existing folder; empty when
// the chooser is cancelled or closed.
GObjectPtr<GFile> ChooseFolder(GtkWindow* parent, ChooserTexts texts, GFile* startFolder);

}  // namespace varkello::ui
