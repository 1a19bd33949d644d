// Message boxes on GtkMessageDialog. The text always goes in as an argument of "%s", never as
// the format itself, and never as mark-up, so any message is shown exactly as it reads.
#include "ui/components/message_box.h"

#include <memory>
#include <optional>

#include "ui/components/control.h"
#include "ui/components/form.h"
#include "ui/components/gobject_ptr.h"

namespace varkello::ui {
namespace {

constexpr gint kAbortResponse = 1;

// A modal box at the centre of the screen, kept above parent.
GtkWidget* NewMessageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                         std::string_view title, std::string_view text) {
  const std::string literal(text);
  GtkWidget* box =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, buttons, "%s", literal.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(title).c_str());
  // A long word (a path without spaces) wraps at any character; word wrapping alone would make
  // the box as wide as the word, buttons off the screen.
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* item = labels; item != nullptr; item = item->next) {
    if (GTK_IS_LABEL(item->data)) {
      gtk_label_set_line_wrap_mode(GTK_LABEL(item->data), PANGO_WRAP_WORD_CHAR);
    }
  }
  g_list_free(labels);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  return box;
}

// Runs the box's own loop until it is answered or closed, then destroys it.
gint RunAndDestroy(GtkWidget* box) {
  const GObjectPtr<GtkWidget> owner = GObjectPtr<GtkWidget>::Ref(box);
  const gint response = RunModalBox(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response;
}

// A box with the buttons from left to right, answered by their index; the first is the default.
GtkWidget* NewChoiceBox(GtkWindow* parent, GtkMessageType type, std::string_view text,
                        const std::vector<std::string>& buttons) {
  GtkWidget* box = NewMessageBox(parent, type, GTK_BUTTONS_NONE, "", text);
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    gtk_dialog_add_button(GTK_DIALOG(box), buttons[k].c_str(), static_cast<gint>(k));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), 0);
  return box;
}

std::optional<std::size_t> Choice(gint response) {
  if (response < 0) return std::nullopt;  // Escape, the frame
  return static_cast<std::size_t>(response);
}

}  // namespace

gint RunModalBox(GtkDialog* box) {
  const HintsHidden hidden;
  // The form it is kept above stays open until it is answered.
  std::optional<TForm::Busy> holdsFormOpen;
  if (TForm* form = TForm::Of(gtk_window_get_transient_for(GTK_WINDOW(box)))) {
    holdsFormOpen.emplace(*form);
  }
  return gtk_dialog_run(box);
}

void ShowInformationBox(GtkWindow* parent, std::string_view text) {
  RunAndDestroy(NewMessageBox(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "", text));
}

std::optional<std::size_t> ShowChoiceBox(GtkWindow* parent, GtkMessageType type,
                                         std::string_view text,
                                         const std::vector<std::string>& buttons,
                                         const StayingButton& staying) {
  GtkWidget* box = NewChoiceBox(parent, type, text, buttons);
  if (!staying.action) return Choice(RunAndDestroy(box));
  // Destroyed however the answers end, also by a failure of the action.
  const std::unique_ptr<GtkWidget, void (*)(GtkWidget*)> destroyed(box, gtk_widget_destroy);
  for (;;) {
    const std::optional<std::size_t> choice = Choice(RunModalBox(GTK_DIALOG(box)));
    if (choice != staying.button) return choice;
    staying.action();
  }
}

void ShowWarningBox(GtkWindow* parent, std::string_view text) {
  RunAndDestroy(NewMessageBox(parent, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "", text));
}

ErrorChoice ShowErrorBox(GtkWindow* parent, std::string_view title, std::string_view text) {
  GtkWidget* box = NewMessageBox(parent, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, title, text);
  gtk_dialog_add_button(GTK_DIALOG(box), GTK_STOCK_OK, GTK_RESPONSE_OK);
  gtk_dialog_add_button(GTK_DIALOG(box), "Abort", kAbortResponse);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  return RunAndDestroy(box) == kAbortResponse ? ErrorChoice::Abort : ErrorChoice::Ignore;
}

}  // namespace varkello::ui
