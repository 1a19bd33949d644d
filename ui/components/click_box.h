// An invisible box around a widget that reports clicks, also to assistive tools.
#pragma once

#include <gtk/gtk.h>

namespace varkello::ui {

// A GtkEventBox with a "clicked" signal (no arguments, no result). Its accessible object offers
// the action "click", which emits "clicked" as a mouse click does, so that a screen reader can
// use what only the mouse could before.
GtkWidget* NewClickBox();

}  // namespace varkello::ui
