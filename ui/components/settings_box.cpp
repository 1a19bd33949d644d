// The settings box on GtkDialog and GtkTable.
#include "ui/components/settings_box.h"

#include "core/base/message_catalogue.h"
#include "ui/components/message_box.h"

namespace varkello::ui {
namespace {

// Fills a two-column table inside a modal dialog and leaves the waiting to RunModalBox. Each added
// row takes the next place from the shared counter row_, so calls set the order from top to
// bottom, and Run comes last because it shows what the table holds by then.
constexpr auto kFill = GtkAttachOptions(GTK_FILL);
constexpr auto kGrow = GtkAttachOptions(GTK_FILL | GTK_EXPAND);

}  // namespace

// owner_ keeps box_ a valid pointer even when the parent goes first and destroys the dialog with
// it.
SettingsBox::SettingsBox(GtkWindow* parent, const char* title, int rows)
    : box_(gtk_dialog_new_with_buttons(
          title, parent,
          GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT |
                         GTK_DIALOG_NO_SEPARATOR),
          Tr("Abbrechen"), GTK_RESPONSE_CANCEL, Tr("OK"), GTK_RESPONSE_OK, nullptr)),
      owner_(GObjectPtr<GtkWidget>::Ref(box_)),
      table_(gtk_table_new(static_cast<guint>(rows), 2, FALSE)) {
  gtk_dialog_set_default_response(GTK_DIALOG(box_), GTK_RESPONSE_OK);
  gtk_window_set_position(GTK_WINDOW(box_), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_table_set_row_spacings(GTK_TABLE(table_), 6);
  gtk_table_set_col_spacings(GTK_TABLE(table_), 12);
  gtk_container_set_border_width(GTK_CONTAINER(table_), 12);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box_))), table_, TRUE, TRUE,
                     0);
}

// owner_ lets go only after this body, so the call still has an object to work on.
SettingsBox::~SettingsBox() { gtk_widget_destroy(box_); }

void SettingsBox::AddLabelled(GtkWidget* field, const char* caption) {
  GtkWidget* label = gtk_label_new_with_mnemonic(caption);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
  // A spin button or entry has no name of its own for a screen reader; the label's text is it.
  atk_object_set_name(gtk_widget_get_accessible(field), gtk_label_get_text(GTK_LABEL(label)));
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
  const auto row = static_cast<guint>(row_++);
  gtk_table_attach(GTK_TABLE(table_), label, 0, 1, row, row + 1, kFill, kFill, 0, 0);
  gtk_table_attach(GTK_TABLE(table_), field, 1, 2, row, row + 1, kGrow, kFill, 0, 0);
}

void SettingsBox::AddRow(GtkWidget* widget, bool underFields) {
  const auto row = static_cast<guint>(row_++);
  // Ends at column 2 either way: from 0 it spans labels and fields, from 1 the fields alone.
  gtk_table_attach(GTK_TABLE(table_), widget, underFields ? 1 : 0, 2, row, row + 1, kGrow, kFill,
                   0, 0);
}

bool SettingsBox::Run() {
  // Shows the table's contents only; gtk_dialog_run shows the dialog itself.
  gtk_widget_show_all(table_);
  return RunModalBox(GTK_DIALOG(box_)) == GTK_RESPONSE_OK;
}

}  // namespace varkello::ui
