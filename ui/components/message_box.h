// Modal message boxes: the information box, the warning box, and the error box with OK and Abort.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkello::ui {

enum class ErrorChoice { Ignore, Abort };

// Runs a modal box's own loop until it is answered or closed, and gives back the response; the
// box stays. No tooltip shows meanwhile, and the form it is kept above stays open until then.
gint RunModalBox(GtkDialog* box);

// An information box with the toolkit's information icon, an empty title, text shown literally
// and one OK button; returns when it is closed by OK, Escape or the window frame.
void ShowInformationBox(GtkWindow* parent, std::string_view text);

// A box of the given kind with its icon, an empty title, text shown literally and the buttons
// given from left to right (a stock id such as GTK_STOCK_OK gives the stock button), the first the
// default. Gives back the index of the button chosen, or nothing for Escape and the frame.
// A button whose action leaves the box open for another answer (a folder opened beside it, say).
struct StayingButton {
  std::size_t button = 0;
  std::function<void()> action;  // none: every button closes the box
};
std::optional<std::size_t> ShowChoiceBox(GtkWindow* parent, GtkMessageType type,
                                         std::string_view text,
                                         const std::vector<std::string>& buttons,
                                         const StayingButton& staying = {});

// A box with the toolkit's warning icon, an empty title, text shown literally and one OK button,
// for what the program refused to do without anything going wrong; returns when it is closed by
// OK, Escape or the window frame.
void ShowWarningBox(GtkWindow* parent, std::string_view text);

// An error box with the toolkit's error icon, the given title, text shown literally and the
// buttons OK (the default) and "Abort", from left to right. Escape and the frame count as OK.
ErrorChoice ShowErrorBox(GtkWindow* parent, std::string_view title, std::string_view text);

}  // namespace varkello::ui
