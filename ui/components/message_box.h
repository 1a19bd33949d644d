// Modal message boxes: the information box, the warning box, and the error box with OK and Abort.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace varkello::ui {

enum class ErrorChoice { Ignore, Abort };

// An information box with the toolkit's information icon, an empty title, text shown literally
// and one OK button; returns when it is closed by OK, Escape or the window frame.
void ShowInformationBox(GtkWindow* parent, std::string_view text);

// A box with the toolkit's warning icon, an empty title, text shown literally and one OK button,
// for what the program refused to do without anything going wrong. It returns at once, without a
// loop of its own, so it may be shown from inside the toolkit's drop handling; the box is modal,
// and closes itself when answered by OK, Escape or the frame.
void ShowWarningBox(GtkWindow* parent, std::string_view text);

// An error box with the toolkit's error icon, the given title, text shown literally and the
// buttons OK (the default) and "Abort", from left to right. Escape and the frame count as OK.
ErrorChoice ShowErrorBox(GtkWindow* parent, std::string_view title, std::string_view text);

}  // namespace varkello::ui
