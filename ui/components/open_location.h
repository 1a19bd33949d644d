// Opening a folder (or any location) the way the desktop opens it: with its default application.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace varkello::ui {

// Opens the local path with the desktop's default application for its kind (for a folder, the
// file manager), on parent's screen. Gives back the reason when that fails, else an empty text.
std::string OpenWithDefaultApplication(GtkWindow* parent, const std::string& path);

}  // namespace varkello::ui
